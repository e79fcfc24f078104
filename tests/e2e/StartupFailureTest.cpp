// The real program with no sound server to reach: it must end at once, silently, with
// a failure status.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

#ifndef KS_PROGRAM
#error "KS_PROGRAM must name the program's binary"
#endif

TEST(StartupFailure, WithoutASoundServerTheProgramEndsSilently) {
    QTemporaryDir runtime;  // a private, empty runtime folder: no server sockets in it
    ASSERT_TRUE(runtime.isValid());
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("SDL_AUDIODRIVER", "pulseaudio");
    env.insert("PULSE_SERVER", "unix:/nonexistent");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    env.remove("PULSE_RUNTIME_PATH");

    QProcess program;
    program.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    program.start(KS_PROGRAM, {});
    ASSERT_TRUE(program.waitForStarted(5000)) << "cannot start " << KS_PROGRAM;
    // A deadline far beyond a quiet machine's start-up: a busy one takes its time.
    const bool ended = program.waitForFinished(30000);
    const qint64 ms = clock.elapsed();
    if (!ended) {
        program.kill();
        program.waitForFinished(2000);
    }
    std::printf("start-up without a sound server ended after %lld ms\n", static_cast<long long>(ms));
    ASSERT_TRUE(ended) << "the program was still running after 30 s";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "it crashed";
    EXPECT_NE(program.exitCode(), 0);
    EXPECT_EQ(program.readAllStandardOutput().toStdString(), "");
    EXPECT_EQ(program.readAllStandardError().toStdString(), "");
}

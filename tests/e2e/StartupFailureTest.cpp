// The real program where it cannot start: no sound server to reach, no display to open the
// window on. Each time it ends at once, with status 1, having opened nothing, and says why in
// one line on stderr (never Qt's abort).
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

#ifndef KS_PROGRAM
#error "KS_PROGRAM must name the program's binary"
#endif

namespace {

struct Ended {
    bool ended = false;
    QProcess::ExitStatus status = QProcess::CrashExit;
    int code = -1;
    QString out, err;
    qint64 ms = 0;
};

Ended runWith(const QProcessEnvironment& env) {
    QProcess program;
    program.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    program.start(KS_PROGRAM, {});
    Ended r;
    if (!program.waitForStarted(5000)) return r;
    // A deadline far beyond a quiet machine's start-up: a busy one takes its time.
    r.ended = program.waitForFinished(30000);
    r.ms = clock.elapsed();
    if (!r.ended) {
        program.kill();
        program.waitForFinished(2000);
        return r;
    }
    r.status = program.exitStatus();
    r.code = program.exitCode();
    r.out = QString::fromLocal8Bit(program.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(program.readAllStandardError());
    return r;
}

// No sound server: a private, empty runtime folder holds no server sockets.
QProcessEnvironment withoutSoundServer(const QTemporaryDir& runtime) {
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("SDL_AUDIODRIVER", "pulseaudio");
    env.insert("PULSE_SERVER", "unix:/nonexistent");
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    env.remove("PULSE_RUNTIME_PATH");
    return env;
}

}  // namespace

TEST(StartupFailure, WithoutASoundServerTheProgramEndsSayingWhyInOneLine) {
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    auto env = withoutSoundServer(runtime);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    const Ended r = runWith(env);
    std::printf("start-up without a sound server ended after %lld ms\n", static_cast<long long>(r.ms));
    ASSERT_TRUE(r.ended) << "the program was still running after 30 s";
    EXPECT_EQ(r.status, QProcess::NormalExit) << "it crashed";
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out.toStdString(), "");
    EXPECT_EQ(r.err.toStdString(),
              "kreidon-synth: no audio output could be opened; a sound server (PulseAudio or PipeWire) must be "
              "running.\n");
}

// Each case's environment lacks a usable display; the line names what is missing.
TEST(StartupFailure, WithoutADisplayTheProgramEndsSayingWhichInOneLineNotByQtsAbort) {
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    struct Case {
        const char* what;
        const char* platform;  // QT_QPA_PLATFORM, nullptr: unset
        const char* display;   // DISPLAY, nullptr: unset
        const char* says;
    };
    const Case cases[] = {
        {"nothing set", nullptr, nullptr, "neither DISPLAY nor WAYLAND_DISPLAY is set"},
        {"an X display where no server answers", nullptr, ":4711", "cannot open the display \":4711\""},
        {"X asked for by name, no display set", "xcb", nullptr, "DISPLAY is not set"},
        {"a platform that does not exist", "no-such-platform", nullptr, "\"no-such-platform\""},
    };
    for (const Case& c : cases) {
        // A sound server could not be reached either: the display is the first thing missing.
        auto env = withoutSoundServer(runtime);
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY"}) env.remove(name);
        if (c.platform) env.insert("QT_QPA_PLATFORM", c.platform);
        if (c.display) env.insert("DISPLAY", c.display);
        const Ended r = runWith(env);
        ASSERT_TRUE(r.ended) << c.what << ": still running after 30 s";
        EXPECT_EQ(r.status, QProcess::NormalExit) << c.what << ": it crashed or aborted\n" << r.err.toStdString();
        EXPECT_EQ(r.code, 1) << c.what;
        EXPECT_EQ(r.out.toStdString(), "") << c.what;
        EXPECT_TRUE(r.err.startsWith("kreidon-synth: ")) << c.what << ": " << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.says)) << c.what << ": " << r.err.toStdString();
        EXPECT_EQ(r.err.count('\n'), 1) << c.what << ": one line: " << r.err.toStdString();
    }
}

// The command line: FILE, --help and --version, and the toolkit's own options let through.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/CommandLine.h"

using namespace ks;

TEST(CommandLine, ReadsFileHelpVersionAndRefusesWhatItDoesNotKnow) {
    // For every case, toStdErr is expected to be true exactly when exitCode is not zero.
    struct Case {
        QStringList arguments;
        CommandLine::Action action;
        int exitCode;
        QString document;
        const char* outputSays;
    };
    // Toolkit options such as -platform offscreen and --style fusion -reverse are let through
    // without their values being taken as FILE. A path containing spaces stays one document, and
    // the usage line names the program by its base name even when it is started by a full path.
    const Case cases[] = {
        {{"kreidon-synth"}, CommandLine::Action::Run, 0, "", ""},
        {{"kreidon-synth", "tune.ksynth"}, CommandLine::Action::Run, 0, "tune.ksynth", ""},
        {{"kreidon-synth", "/home/a b/tune one.ksynth"}, CommandLine::Action::Run, 0, "/home/a b/tune one.ksynth", ""},
        {{"kreidon-synth", "-platform", "offscreen", "tune.ksynth"}, CommandLine::Action::Run, 0, "tune.ksynth", ""},
        {{"kreidon-synth", "--style", "fusion", "-reverse"}, CommandLine::Action::Run, 0, "", ""},
        {{"kreidon-synth", "--help"}, CommandLine::Action::Exit, 0, "", "Usage: kreidon-synth [options] [FILE]"},
        {{"/usr/bin/kreidon-synth", "-h"}, CommandLine::Action::Exit, 0, "", "Usage: kreidon-synth"},
        {{"kreidon-synth", "--version"}, CommandLine::Action::Exit, 0, "", "kreidon-synth 3.1.1"},
        {{"kreidon-synth", "--frobnicate"}, CommandLine::Action::Exit, 2, "", "Unknown option 'frobnicate'"},
        {{"kreidon-synth", "a.ksynth", "b.ksynth"}, CommandLine::Action::Exit, 2, "", "one document at a time"},
    };
    for (const Case& c : cases) {
        const CommandLine line = parseCommandLine(c.arguments);
        const std::string what = c.arguments.join(' ').toStdString();
        EXPECT_EQ(line.action, c.action) << what;
        EXPECT_EQ(line.exitCode, c.exitCode) << what;
        EXPECT_EQ(line.document, c.document) << what;
        // An empty outputSays matches any output, so those cases do not check the text.
        EXPECT_TRUE(line.output.contains(c.outputSays)) << what << ": " << line.output.toStdString();
        EXPECT_EQ(line.toStdErr, c.exitCode != 0) << what;
    }
}

// The built program is started with no display variables and an audio driver name that cannot be
// found. Help and version must therefore answer before any window or sound device is opened.
TEST(CommandLine, HelpAndVersionAnswerWithoutADisplayOrASoundCard) {
    struct Case { const char* option; const char* says; };
    const Case cases[] = {{"--help", "FILE"}, {"--version", "3.1.1"}};
    for (const Case& c : cases) {
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
        env.insert("SDL_AUDIODRIVER", "no-such-driver");
        program.setProcessEnvironment(env);
        program.start(KS_PROGRAM, {c.option});
        // ASSERT ends this test if the program is still running after 10 seconds.
        ASSERT_TRUE(program.waitForFinished(10000)) << c.option;
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << c.option;
        EXPECT_EQ(program.exitCode(), 0) << c.option << ": " << program.readAllStandardError().toStdString();
        EXPECT_TRUE(program.readAllStandardOutput().contains(c.says)) << c.option;
    }
}

// Reading a FIFO or /dev/zero can block or never end. The render has to refuse them by their file
// type, before reading from them.
TEST(CommandLine, RenderingAPipeOrADeviceIsRefusedAtOnceInWords) {
    QTemporaryDir dir;
    const QString pipe = dir.filePath("pipe.ksynth");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    struct Case { QString document; const char* says; };
    const Case cases[] = {{pipe, "it is a pipe"}, {"/dev/zero", "it is a device"}};
    for (const Case& c : cases) {
        const QString output = dir.filePath("out.wav");
        QProcess program;
        program.start(KS_PROGRAM, {"--render", "-o", output, c.document});
        // If the program has not finished within 30 seconds, it is taken to be stuck on the file.
        const bool ended = program.waitForFinished(30000);
        if (!ended) {
            ::close(::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK));  // releases a reader of the pipe
            program.kill();
            program.waitForFinished();
        }
        ASSERT_TRUE(ended) << c.says << ": the render waited on the file";
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 1);
        const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
        EXPECT_TRUE(errors.contains(c.says)) << errors.toStdString();
        // A refused render leaves no output file behind.
        EXPECT_FALSE(QFile::exists(output)) << c.says;
    }
}

// --audio picks the output for this run; anything else than its three names is refused, and
// without it the settings' choice stands.
TEST(CommandLine, AudioNamesTheOutputForThisRun) {
    const struct {
        QStringList arguments;
        // nullopt stands for no --audio given, in which case the settings' choice stands.
        std::optional<AudioChoice> audio;
        int exitCode;
    } cases[] = {
        {{"kreidon-synth"}, std::nullopt, 0},
        {{"kreidon-synth", "--audio", "jack"}, AudioChoice::Jack, 0},
        {{"kreidon-synth", "--audio=sdl", "tune.ksynth"}, AudioChoice::Sdl, 0},
        {{"kreidon-synth", "--audio", "auto"}, AudioChoice::Automatic, 0},
        {{"kreidon-synth", "--audio", "JACK"}, std::nullopt, 2},
        {{"kreidon-synth", "--audio", ""}, std::nullopt, 2},
        {{"kreidon-synth", "--audio"}, std::nullopt, 2},
    };
    for (const auto& c : cases) {
        // Every failure in this iteration is tagged with the arguments.
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const CommandLine line = parseCommandLine(c.arguments);
        EXPECT_EQ(line.exitCode, c.exitCode);
        EXPECT_EQ(line.audio, c.audio);
        // A refused --audio always names the option in its message.
        if (c.exitCode != 0) EXPECT_TRUE(line.output.contains("--audio")) << line.output.toStdString();
    }
}

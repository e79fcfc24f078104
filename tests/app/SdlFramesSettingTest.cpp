// The SDL block size: --frames on the command line, the kept choice in the settings file, and
// which of the two a run takes. Nothing outside the two block sizes offered reaches the device.
#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#include "app/CommandLine.h"
#include "app/SdlFramesSetting.h"
#include "sound/sdl/SdlAudioDevice.h"

using namespace ks;

TEST(SdlFrames, CommandLineTakes128Or256AndRefusesTheRest) {
    struct Case {
        QStringList arguments;
        int exitCode;
        int frames;  // with exit code 0
        const char* outputSays;
    };
    // A frames value of 0 means no --frames was given. Refused values exit with 2, and the number
    // must be the whole argument, so "128abc" and "-128" fail. --frames beside --render is refused
    // too, since it has no use there.
    const Case cases[] = {
        {{"kreidon-synth"}, 0, 0, ""},
        {{"kreidon-synth", "--frames", "128"}, 0, 128, ""},
        {{"kreidon-synth", "--frames=256", "tune.ksynth"}, 0, 256, ""},
        {{"kreidon-synth", "--frames", "64"}, 2, 0, "--frames 64: 128 or 256"},
        {{"kreidon-synth", "--frames", "512"}, 2, 0, "--frames 512: 128 or 256"},
        {{"kreidon-synth", "--frames", "128abc"}, 2, 0, "--frames 128abc: 128 or 256"},
        {{"kreidon-synth", "--frames", "-128"}, 2, 0, "128 or 256"},
        {{"kreidon-synth", "--frames"}, 2, 0, "Missing value after '--frames'"},
        {{"kreidon-synth", "--render", "-o", "out.wav", "--frames", "128"}, 2, 0, "--frames has no use with --render"},
    };
    for (const Case& c : cases) {
        const CommandLine line = parseCommandLine(c.arguments);
        const std::string what = c.arguments.join(' ').toStdString();
        EXPECT_EQ(line.exitCode, c.exitCode) << what;
        EXPECT_EQ(line.sdlFrames, c.frames) << what;
        EXPECT_TRUE(line.output.contains(c.outputSays)) << what << ": " << line.output.toStdString();
        // Only runs that parse without error must come out as Run.
        if (c.exitCode == 0) {
            EXPECT_EQ(line.action, CommandLine::Action::Run) << what;
        }
    }
}

TEST(SdlFrames, DeviceTakesTheNearerOfTheTwoBlockSizes) {
    const struct {
        int asked, taken;
    } cases[] = {{128, 128}, {256, 256}, {0, 128}, {-256, 128}, {1, 128}, {192, 128},
                 {193, 256}, {512, 256}, {1 << 30, 256}, {-(1 << 30), 128}};
    for (const auto& c : cases) EXPECT_EQ(SdlAudioDevice::validFrames(c.asked), c.taken) << c.asked;
}

class SdlFramesKept : public ::testing::Test {
protected:
    // Each call opens a new QSettings on the same INI file in the fixture's temporary directory,
    // so reading and writing go through separate objects.
    QSettings settings() const { return QSettings(dir.filePath("settings.ini"), QSettings::IniFormat); }
    QTemporaryDir dir;
};

// What a hand-edited or older settings file holds never opens the device with another block.
TEST_F(SdlFramesKept, ReadsWhatWasKeptAndTakesNonsenseAsTheNearerOrTheDefault) {
    const struct {
        QVariant kept;  // invalid: nothing kept
        // Hand-edited values: the string "256" reads as the number, numbers outside the two sizes
        // go to the nearer one, and non-numbers or an empty string give the default.
        int read;
    } cases[] = {{QVariant(), SdlAudioDevice::kDefaultFrames},
                 {128, 128},
                 {256, 256},
                 {"256", 256},
                 {4096, 256},
                 {0, 128},
                 {-1, 128},
                 {"many", SdlAudioDevice::kDefaultFrames},
                 {"", SdlAudioDevice::kDefaultFrames}};
    for (const auto& c : cases) {
        {
            QSettings s = settings();
            // Clearing drops the previous case's value, so an invalid QVariant really means
            // nothing kept.
            s.clear();
            if (c.kept.isValid()) s.setValue(kSdlFramesKey, c.kept);
        }
        EXPECT_EQ(keptSdlFrames(settings()), c.read) << c.kept.toString().toStdString();
    }
}

TEST_F(SdlFramesKept, KeptChoiceOutlivesTheSettingsObjectAndTheCommandLineOverridesItForOneRun) {
    // Running 256 then 128 shows that a second keep overwrites the first.
    for (int frames : {256, 128}) {
        {
            QSettings s = settings();
            keepSdlFrames(s, frames);
        }
        EXPECT_EQ(keptSdlFrames(settings()), frames);
        // With no --frames on the command line, the kept value is the one used.
        EXPECT_EQ(sdlFramesFor(parseCommandLine({"kreidon-synth"}), settings()), frames);
        // The size not kept, so an override can be seen.
        const int other = frames == 128 ? 256 : 128;
        const CommandLine line = parseCommandLine({"kreidon-synth", "--frames", QString::number(other)});
        EXPECT_EQ(sdlFramesFor(line, settings()), other);
        EXPECT_EQ(keptSdlFrames(settings()), frames) << "the command line changes nothing kept";
    }
    {
        QSettings s = settings();
        // keepSdlFrames stores what the device would take: 1000 is nearer 256, so 256 is kept.
        keepSdlFrames(s, 1000);  // kept as the device would take it
    }
    EXPECT_EQ(settings().value(kSdlFramesKey).toInt(), 256);
}

// The Audio feature on its own, without the main window: a plain widget stands in for the
// window (a parent for its menu). Its choices are kept in settings of the test's own.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QSettings>
#include <QTemporaryDir>
#include <memory>

#include "app/AudioFeature.h"
#include "engine/Synth.h"
#include "sound/OfflineDevice.h"

using namespace ks;

namespace {

struct AudioWindow : AudioFeature::Window {
    QWidget* windowWidget() override { return &widget; }
    QWidget widget;
};

class AudioFeatureAlone : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
    }
    QSettings stored() const { return QSettings(QSettings::IniFormat, QSettings::UserScope, "kreidon-synth", "kreidon-synth"); }
    std::unique_ptr<AudioFeature> make() { return std::make_unique<AudioFeature>(synth, window); }
    static QAction* item(const AudioFeature& f, const char* name) { return f.menu()->findChild<QAction*>(name); }

    QTemporaryDir dir;
    Synth synth{std::make_unique<OfflineDevice>()};
    AudioWindow window;
};

// A choice is kept in the settings file as the command line names it, and checked again by the
// next start's menu; the block size likewise.
TEST_F(AudioFeatureAlone, ChoicesAreKeptAndCheckedAtTheNextStart) {
    {
        auto feature = make();
        EXPECT_TRUE(item(*feature, "mnuaudioauto")->isChecked());
        EXPECT_TRUE(item(*feature, "mnusdlframes128")->isChecked());
        item(*feature, "mnuaudiojack")->trigger();
        item(*feature, "mnusdlframes256")->trigger();
        EXPECT_TRUE(item(*feature, "mnuaudiojack")->isChecked());
        EXPECT_FALSE(item(*feature, "mnuaudioauto")->isChecked());
    }
    EXPECT_EQ(stored().value("audio/output").toString(), "jack");
    EXPECT_EQ(stored().value("audio/sdlFrames").toInt(), 256);
    auto next = make();
    EXPECT_TRUE(item(*next, "mnuaudiojack")->isChecked());
    EXPECT_TRUE(item(*next, "mnusdlframes256")->isChecked());
    item(*next, "mnuaudiosdl")->trigger();
    EXPECT_EQ(AudioFeature::loadSettings().output, AudioChoice::Sdl);
}

// A damaged or hand-edited settings file gives the defaults for what it got wrong, and keeps
// the connections it names sensibly.
TEST_F(AudioFeatureAlone, AHandEditedSettingsFileGivesDefaultsForWhatItGotWrong) {
    const struct {
        QVariant output, frames;
        AudioChoice wantOutput;
        int wantFrames;
    } cases[] = {
        {"pulse", 64, AudioChoice::Automatic, 128},  // a number: the nearer block
        {"JACK", "many", AudioChoice::Automatic, 128},  // no number: the default
        {"sdl", 256, AudioChoice::Sdl, 256},
        {"jack", 1000, AudioChoice::Jack, 256},
        {"", -1, AudioChoice::Automatic, 128},
    };
    for (const auto& c : cases) {
        {
            QSettings s = stored();
            s.setValue("audio/output", c.output);
            s.setValue("audio/sdlFrames", c.frames);
            s.setValue("audio/jackConnections", QStringList{"system:playback_1", "", QString(600, 'x')});
        }
        const AudioFeature::Settings got = AudioFeature::loadSettings();
        EXPECT_EQ(got.output, c.wantOutput) << c.output.toString().toStdString();
        EXPECT_EQ(got.sdlFrames, c.wantFrames) << c.frames.toString().toStdString();
        EXPECT_EQ(got.jackConnections, std::vector<std::string>{"system:playback_1"});
    }
}

// What is in use is shown with its rate, block and latency: here, no JACK, the engine's own rate.
TEST_F(AudioFeatureAlone, ShowsWhatIsInUse) {
    auto feature = make();
    const QString shown = feature->inUse();
    EXPECT_TRUE(shown.startsWith("In use: desktop sound server, 22050 Hz")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("latency")) << shown.toStdString();
    EXPECT_FALSE(item(*feature, "mnuaudioinuse")->isEnabled());
}

}  // namespace

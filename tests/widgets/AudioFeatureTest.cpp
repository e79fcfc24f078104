// The Audio feature on its own, without the main window: a plain widget stands in for the
// window (a parent for its menu). Its choices are kept in settings of the test's own.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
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
            s.setValue("audio/jackPeriod", c.frames);
        }
        const AudioFeature::Settings got = AudioFeature::loadSettings();
        EXPECT_EQ(got.output, c.wantOutput) << c.output.toString().toStdString();
        EXPECT_EQ(got.sdlFrames, c.wantFrames) << c.frames.toString().toStdString();
        // One port of the older single list: both outputs'.
        const std::vector<std::string> one{"system:playback_1"};
        EXPECT_EQ(got.jackConnections, (JackAudioDevice::Connections{one, one}));
        EXPECT_EQ(got.jackPeriod, c.frames.toInt() == 256 ? 256 : 128) << "only a period the menu offers";
    }
}

// Each output's ports are kept apart, so that a restart connects the left output to the left
// port only: the older single list gave every port to both outputs, doubling the sound on each.
TEST_F(AudioFeatureAlone, EachOutputKeepsItsOwnPorts) {
    const struct {
        QStringList older, left, right;
        std::vector<std::string> wantLeft, wantRight;
    } cases[] = {
        {{"a:1", "a:2"}, {}, {}, {"a:1"}, {"a:2"}},
        {{"a:1", "a:2", "b:1"}, {}, {}, {"a:1", "b:1"}, {"a:2"}},
        {{"old:1"}, {"a:1"}, {}, {"a:1"}, {}},  // the newer keys win
    };
    for (const auto& c : cases) {
        {
            QSettings s = stored();
            s.clear();
            s.setValue("audio/jackConnections", c.older);
            if (!c.left.isEmpty()) s.setValue("audio/jackLeft", c.left);
            if (!c.right.isEmpty()) s.setValue("audio/jackRight", c.right);
        }
        const AudioFeature::Settings got = AudioFeature::loadSettings();
        EXPECT_EQ(got.jackConnections[0], c.wantLeft) << c.older.join(",").toStdString();
        EXPECT_EQ(got.jackConnections[1], c.wantRight) << c.older.join(",").toStdString();
    }
}

// Choosing JACK while no server runs says so at once, with what plays instead; the choice is
// kept all the same. (The widget tests run with no JACK server.)
TEST_F(AudioFeatureAlone, ChoosingJackWithNoServerSaysSoAtOnce) {
    if (JackAudioDevice::serverRuns()) GTEST_SKIP() << "a JACK server runs here";
    auto feature = make();
    item(*feature, "mnuaudiojack")->trigger();
    auto* told = window.widget.findChild<QMessageBox*>("jacknotrunning");
    ASSERT_NE(told, nullptr) << "nothing was said";
    EXPECT_TRUE(told->text().startsWith("JACK is not running.")) << told->text().toStdString();
    EXPECT_TRUE(told->text().contains("desktop sound server")) << told->text().toStdString();
    EXPECT_EQ(AudioFeature::loadSettings().output, AudioChoice::Jack);
    told->close();
    // The other choices say nothing.
    item(*feature, "mnuaudiosdl")->trigger();
    QApplication::processEvents();
    EXPECT_EQ(window.widget.findChild<QMessageBox*>("jacknotrunning"), nullptr);
}

// What is in use is shown with its rate, block and latency: here, no JACK, the engine's own rate.
TEST_F(AudioFeatureAlone, ShowsWhatIsInUse) {
    auto feature = make();
    const QString shown = feature->inUse();
    EXPECT_TRUE(shown.startsWith("In use: desktop sound server, 22050 Hz")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("key to sound")) << shown.toStdString();
    EXPECT_FALSE(item(*feature, "mnuaudioinuse")->isEnabled());
}

}  // namespace

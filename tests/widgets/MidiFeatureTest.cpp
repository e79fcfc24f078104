// The MIDI feature on its own, without the main window: a plain widget stands in for the
// window, the only thing MIDI needs of it (a parent for its menu).
#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <memory>
#include <thread>

#include "app/MidiFeature.h"
#include "engine/Synth.h"
#include "midi/EnginePerformanceSink.h"
#include "midi/qt/MidiHost.h"
#include "sound/sdl/SdlAudioDevice.h"

using namespace ks;

namespace {

struct MidiWindow : MidiFeature::Window {
    QWidget* windowWidget() override { return &widget; }
    QWidget widget;
};

class MidiFeatureAlone : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // The MIDI choices go to settings of this test's own.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
        synth = std::make_unique<Synth>(std::make_unique<SdlAudioDevice>());
        feature = std::make_unique<MidiFeature>(*synth, window);
    }
    QAction* item(const MidiFeature& f, const char* name) const { return f.menu()->findChild<QAction*>(name); }
    QStringList checkedBases(const MidiFeature& f) const {
        QStringList on;
        for (QAction* a : f.menu()->actions())
            if (a->objectName().startsWith("mnubase") && a->isChecked()) on << a->objectName();
        return on;
    }

    QTemporaryDir dir;
    std::unique_ptr<Synth> synth;
    MidiWindow window;
    std::unique_ptr<MidiFeature> feature;
};

}  // namespace

// Each item is a call on the host; the choices are kept, so the next run's menu shows them.
TEST_F(MidiFeatureAlone, ItsItemsSetTheHostAndTheChoicesAreKeptForTheNextRun) {
    EXPECT_EQ(feature->menu()->objectName(), "mnumidi");
    EXPECT_EQ(feature->menu()->parentWidget(), &window.widget);
    EXPECT_EQ(checkedBases(*feature), QStringList{"mnubaseC4"});

    item(*feature, "mnuoctaveup")->trigger();
    EXPECT_EQ(feature->host()->baseNote(), 72);
    EXPECT_EQ(checkedBases(*feature), QStringList{"mnubaseC5"});
    item(*feature, "mnubaseC2")->trigger();
    EXPECT_EQ(feature->host()->baseNote(), 36);
    item(*feature, "mnufollowclock")->trigger();
    EXPECT_TRUE(feature->host()->followClock());

    feature.reset();
    MidiFeature nextRun(*synth, window);
    EXPECT_EQ(nextRun.host()->baseNote(), 36);
    EXPECT_EQ(checkedBases(nextRun), QStringList{"mnubaseC2"});
    EXPECT_TRUE(item(nextRun, "mnufollowclock")->isChecked());
}

// What an input thread played shows on the panel at the next display refresh.
TEST_F(MidiFeatureAlone, InputFromAThreadShowsOnThePanelWhenTheWindowAsks) {
    auto& p = synth->panel;
    EnginePerformanceSink& sink = *feature->alsaSink();
    std::thread([&] {
        sink.noteOn(5, 0);
        sink.followTempo(125, 0);
    }).join();
    feature->showInput();
    EXPECT_EQ(p.Pickeys.colour(), colours::green);
    EXPECT_EQ(p.sltempo.value(), 125);
    std::thread([&] { sink.noteOff(0); }).join();
    feature->showInput();
    EXPECT_EQ(p.Pickeys.colour(), colours::black);
}

// Settings that cannot be written are passed on, for the window to tell; the choice holds.
TEST_F(MidiFeatureAlone, SettingsThatCannotBeWrittenAreReportedAndTheChoiceHoldsForTheRun) {
    QFile plain(dir.filePath("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.filePath("plain"));
    QSignalSpy told(feature.get(), &MidiFeature::settingsNotWritten);
    item(*feature, "mnuoctavedown")->trigger();
    ASSERT_EQ(told.count(), 1);
    EXPECT_TRUE(told.at(0).at(0).toString().contains("not a folder")) << told.at(0).at(0).toString().toStdString();
    EXPECT_EQ(feature->host()->baseNote(), 48);
    EXPECT_EQ(checkedBases(*feature), QStringList{"mnubaseC3"});
}

// The menu's first line names the open ports, or says there are none and why; without any
// MIDI input the choices it offers wait, disabled.
TEST_F(MidiFeatureAlone, ItsFirstLineSaysThereIsNoInputAndWhyAndTheChoicesWait) {
    QAction* ports = item(*feature, "mnumidiports");
    ASSERT_NE(ports, nullptr);
    EXPECT_EQ(feature->menu()->actions().value(0), ports);
    EXPECT_FALSE(ports->isEnabled());
    EXPECT_EQ(ports->text(), "MIDI input not started");
    QAction* next = item(*feature, "mnumidinext");
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(feature->menu()->actions().value(1), next) << "right under the ports";
    EXPECT_FALSE(next->isVisible()) << "nothing to do before the inputs start";
    const char* const choices[] = {"mnuoctavedown", "mnuoctaveup", "mnubaseC2", "mnubaseC3", "mnubaseC4",
                                   "mnubaseC5",     "mnubaseC6",   "mnufollowclock"};
    for (const char* name : choices) EXPECT_TRUE(item(*feature, name)->isEnabled()) << name;

    // No JACK server under this name; where the machine has a sequencer, an empty ALSA
    // configuration hides it.
    qputenv("JACK_DEFAULT_SERVER", "ks-no-such-server");
    qputenv("JACK_NO_START_SERVER", "1");
    const bool sequencer = QFileInfo::exists("/dev/snd/seq");
    if (sequencer) {
        QFile empty(dir.filePath("empty-alsa.conf"));
        ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
        qputenv("ALSA_CONFIG_PATH", empty.fileName().toLocal8Bit());
    }
    feature->host()->start();
    for (const char* name : {"JACK_DEFAULT_SERVER", "JACK_NO_START_SERVER", "ALSA_CONFIG_PATH"}) qunsetenv(name);
    ASSERT_FALSE(feature->host()->alsaRunning());
    ASSERT_FALSE(feature->host()->jackRunning());

    const QString why = sequencer ? "the ALSA sequencer refused the port" : "no ALSA sequencer (/dev/snd/seq)";
    EXPECT_EQ(ports->text(), "No MIDI input: " + why + ", no JACK server running");
    EXPECT_FALSE(ports->isEnabled());
    // And what to do to have one, in words.
    const QString step = sequencer ? "allow your user the ALSA sequencer (the audio group)"
                                   : "load the ALSA sequencer (modprobe snd-seq)";
    EXPECT_EQ(next->text(), "To play from MIDI: " + step + " or start a JACK server, then start Kreidon Synth 3 again");
    EXPECT_TRUE(next->isVisible());
    EXPECT_FALSE(next->isEnabled());
    for (const char* name : choices) EXPECT_FALSE(item(*feature, name)->isEnabled()) << name;
    emit feature->menu()->aboutToShow();  // as the menu opens, it looks again
    EXPECT_EQ(ports->text(), "No MIDI input: " + why + ", no JACK server running");
    EXPECT_EQ(checkedBases(*feature), QStringList{"mnubaseC4"}) << "the choice itself is kept";
}

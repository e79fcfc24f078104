// The MIDI menu of the real window, the settings it keeps, and the stand-in that
// carries MIDI calls from an input thread to the window.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QSettings>
#include <QTemporaryDir>
#include <chrono>
#include <thread>

#include "WindowFixture.h"
#include "midi/qt/MidiHost.h"
#include "midi/EnginePerformanceSink.h"

using namespace ks;
using namespace ks::test;

namespace {

// Called only from `before`, which runs after SetUp has pointed the user scope at the test's own
// folder, so these values land in the settings the window then reads.
QSettings stored() { return QSettings(QSettings::IniFormat, QSettings::UserScope, "kreidon-synth", "kreidon-synth"); }

class MidiMenu : public WindowFixture {
protected:
    // The order matters: the settings path is set first, then `before` may write into it, and only
    // then is the window built, so the window starts from those values.
    void SetUp() override {
        // Each test starts from settings of its own, which it may write first.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
        // Empty for the plain MidiMenu tests; MidiDamagedSettings fills it in its constructor,
        // which runs before SetUp.
        if (before) before();
        WindowFixture::SetUp();
    }
    QAction* item(const char* name) const { return form->findChild<QAction*>(name); }
    // Gives the checked base items in C2..C6 order; it is empty when the base note is none of
    // them, as at note 0.
    std::vector<const char*> checkedBases() const {
        std::vector<const char*> on;
        for (const char* n : {"mnubaseC2", "mnubaseC3", "mnubaseC4", "mnubaseC5", "mnubaseC6"})
            if (item(n)->isChecked()) on.push_back(n);
        return on;
    }
    // The old window is destroyed before the fixture builds a new one in the same settings folder,
    // so the new window starts from what the old one kept.
    void reopen() {
        form.reset();
        WindowFixture::SetUp();
    }

    QTemporaryDir dir;
    std::function<void()> before;
};

}  // namespace

TEST_F(MidiMenu, OffersOctavesBaseNotesAndClockFollowingWithMiddleCAndNoFollowingAtFirst) {
    auto* menu = form->findChild<QMenu*>("mnumidi");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->title(), "&MIDI");
    QStringList texts;
    for (QAction* a : menu->actions())
        if (!a->isSeparator() && a->objectName() != "mnumidiports" && a->objectName() != "mnumidinext") texts << a->text();
    EXPECT_EQ(texts, (QStringList{"Octave down", "Octave up", "C2", "C3", "C4", "C5", "C6", "Follow MIDI clock"}));
    EXPECT_EQ(form->midi()->baseNote(), 60);
    EXPECT_EQ(checkedBases(), std::vector<const char*>{"mnubaseC4"});
    EXPECT_FALSE(item("mnufollowclock")->isChecked());
    EXPECT_FALSE(form->midi()->followClock());
}

TEST_F(MidiMenu, OctaveStepsStopWhereTheTwelveNotesWouldLeaveTheMidiRange) {
    item("mnuoctavedown")->trigger();
    EXPECT_EQ(form->midi()->baseNote(), 48);
    EXPECT_EQ(checkedBases(), std::vector<const char*>{"mnubaseC3"});
    // Four of these reach 0 (48, 36, 24, 12, 0); the other six must leave the base note there.
    for (int i = 0; i < 10; ++i) item("mnuoctavedown")->trigger();
    EXPECT_EQ(form->midi()->baseNote(), 0);
    EXPECT_FALSE(item("mnuoctavedown")->isEnabled());
    EXPECT_TRUE(checkedBases().empty()) << "C-1 is none of C2..C6";
    // Up from 0 in steps of 12, nine steps reach 108; the remaining eleven must not move it.
    for (int i = 0; i < 20; ++i) item("mnuoctaveup")->trigger();
    EXPECT_EQ(form->midi()->baseNote(), 108);  // 120 would put the twelfth note past 127
    EXPECT_FALSE(item("mnuoctaveup")->isEnabled());
    EXPECT_TRUE(item("mnuoctavedown")->isEnabled());
}

TEST_F(MidiMenu, PickingTheBaseNoteInForceKeepsItChecked) {
    // C4 is already checked; triggering it again must not uncheck it and leave no base checked.
    item("mnubaseC4")->trigger();
    EXPECT_EQ(checkedBases(), std::vector<const char*>{"mnubaseC4"});
    item("mnubaseC6")->trigger();
    EXPECT_EQ(form->midi()->baseNote(), 84);
    EXPECT_EQ(checkedBases(), std::vector<const char*>{"mnubaseC6"});
}

TEST_F(MidiMenu, ChoicesAreKeptForTheNextStart) {
    item("mnubaseC2")->trigger();
    item("mnufollowclock")->trigger();
    EXPECT_TRUE(form->midi()->followClock());
    reopen();
    EXPECT_EQ(form->midi()->baseNote(), 36);
    EXPECT_EQ(checkedBases(), std::vector<const char*>{"mnubaseC2"});
    EXPECT_TRUE(item("mnufollowclock")->isChecked());
    EXPECT_TRUE(form->midi()->followClock());
}

struct Damaged {
    const char* baseNote;
    const char* followClock;
    int expectedBase;
    bool expectedFollow;
};

// A settings file edited by hand or damaged: the window starts with values within bounds.
class MidiDamagedSettings : public MidiMenu, public ::testing::WithParamInterface<Damaged> {
protected:
    // GetParam is read inside the lambda, which runs later from SetUp, once the test's parameter
    // is known.
    MidiDamagedSettings() {
        before = [] {
            auto s = stored();
            s.setValue("midi/baseNote", GetParam().baseNote);
            s.setValue("midi/followClock", GetParam().followClock);
        };
    }
};

TEST_P(MidiDamagedSettings, GiveValuesWithinBounds) {
    EXPECT_EQ(form->midi()->baseNote(), GetParam().expectedBase);
    EXPECT_EQ(form->midi()->followClock(), GetParam().expectedFollow);
    EXPECT_EQ(item("mnufollowclock")->isChecked(), GetParam().expectedFollow);
}

// "999" gives 116 because 116 + 11 = 127 is the highest base whose twelve notes fit. "-5" gives 0.
// Text that is no number, "C4" or "", falls back to 60. Only "true" turns clock following on;
// "maybe" and "yes" leave it off.
INSTANTIATE_TEST_SUITE_P(Midi, MidiDamagedSettings,
                         ::testing::Values(Damaged{"999", "true", 116, true}, Damaged{"-5", "false", 0, false},
                                           Damaged{"C4", "maybe", 60, false}, Damaged{"", "yes", 60, false},
                                           Damaged{"48", "true", 48, true}));

// A MIDI input's thread plays into the engine: notes, transport and tempo land on the sound
// timeline, and the window shows the key lamp and the tempo slider at display rate.
TEST_F(MidiMenu, InputThreadPlaysIntoTheEngineAndTheWindowShowsIt) {
    EnginePerformanceSink& sink = *form->midiFeature()->alsaSink();
    auto& p = synth->panel;
    // Each call runs on a thread of its own and is joined, so it reaches the sink from outside the
    // GUI thread, as a real input would; waitUntil then gives the window time to show it.
    auto fromThread = [](auto call) { std::thread(call).join(); };
    // Timestamps are steady-clock nanoseconds, the same clock each call reads, so every event is
    // stamped with the moment it is sent.
    auto now = [] {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };

    fromThread([&] { sink.noteOn(5, now()); });
    EXPECT_TRUE(waitUntil([&] { return synth->voice.tone1 == 5 && p.Pickeys.colour() == colours::green; }))
        << "tone " << synth->voice.tone1;
    fromThread([&] { sink.noteOff(now()); });
    EXPECT_TRUE(waitUntil([&] { return p.Pickeys.colour() == colours::black; }));

    p.sltempo.setValue(10);
    fromThread([&] { sink.start(now()); });
    EXPECT_TRUE(waitUntil([&] { return p.Picture3.colour() == colours::green; }));
    ASSERT_TRUE(waitForSound(50));  // five steps
    fromThread([&] { sink.stop(now()); });
    EXPECT_TRUE(waitUntil([&] { return p.Picture3.colour() == colours::black; }));
    // A step number above zero shows the sequence moved, so the resume below continues a run
    // rather than starting an idle one.
    const int stoppedAt = synth->stepno();
    EXPECT_GT(stoppedAt, 0);
    fromThread([&] { sink.resume(now()); });
    EXPECT_TRUE(waitUntil([&] { return p.Picture3.colour() == colours::green; }));
    EXPECT_TRUE(p.Timer3.enabled());
    fromThread([&] { sink.stop(now()); });

    fromThread([&] { sink.followTempo(125, now()); });
    EXPECT_TRUE(waitUntil([&] { return p.sltempo.value() == 125; })) << "the slider shows " << p.sltempo.value();
    EXPECT_TRUE(waitUntil([&] { return synth->panel.Timer3.interval() == 125; })) << "the step clock follows";
    // 99999 is far beyond the slider's range; the slider must stop at its highest value, 1600.
    fromThread([&] { sink.followTempo(99999, now()); });
    EXPECT_TRUE(waitUntil([&] { return p.sltempo.value() == 1600; })) << "the slider shows " << p.sltempo.value();
}

/*
 * Exercises the step sequencer against a ControlPanel and a VoiceState. NoteTrigger and ApplyStep
 * copy a column into the voice. StepClock's play, tick, stop, resume and tempo handling move the
 * lamps and the position. ResetPattern rewrites the pattern, and the computer-keyboard note map is
 * checked last. The shared Sequencer fixture starts every column at its start values, sets the
 * level to 100, and counts the waveform callback the clock fires inside each step. Tests call
 * clock.tick() directly, so Timer3 is only checked for being enabled and for its interval.
 */
#include <gtest/gtest.h>

#include "keyboard/KeyNoteMap.h"
#include "sequencer/NoteTrigger.h"
#include "sequencer/PatternReset.h"
#include "sequencer/StepClock.h"

using namespace ks;

namespace {
// A panel after start-up: every column (0, 0, 0, 0, 0, 0, 90, 10).
struct Sequencer {
    ControlPanel panel;
    VoiceState voice;
    int waveformTicks = 0;
    // The clock keeps the panel and voice, so they must be declared above it for member
    // initialisation order. The lambda counts each waveform rebuild.
    StepClock clock{panel, voice, [this] { ++waveformTicks; }};
    Sequencer() {
        for (int i = 0; i < kSteps; ++i) WriteStartColumn(panel, i, 10);
        // The level starts above the step volume 90, which is what lets the first test show that a
        // trigger never lowers it.
        voice.level = 100;
    }
};
}  // namespace

TEST(NoteTrigger, CopiesTheColumnAndNeverLowersTheLevel) {
    Sequencer s;
    auto& p = s.panel;
    // Each row of column 5 gets a distinct value, so every copy into the voice or panel can be
    // told apart.
    p.Slidertl1[5].setValue(7);
    p.Sliderw21[5].setValue(3);
    p.Slideramsp1[5].setValue(11);
    p.Sliderfm1[5].setValue(22);
    p.Slideramsp21[5].setValue(33);
    p.VScroll1[5].setValue(90);
    p.slider1[5].setValue(25);
    // tone2 comes out as the triggered tone plus this value: 12 + 24 = 36.
    p.Slider9.setValue(24);
    NoteTrigger(p, s.voice, 5, 12);
    EXPECT_EQ(p.Optos1.selected(), 7);
    EXPECT_EQ(p.Optos2.selected(), 3);
    EXPECT_EQ(s.voice.amsp, 11);
    EXPECT_EQ(s.voice.fmsp, 22);
    EXPECT_EQ(s.voice.amsp2, 33);
    EXPECT_EQ(s.voice.level, 100) << "100 is above the step volume 90";
    EXPECT_EQ(s.voice.amp1, 100);
    EXPECT_EQ(s.voice.amp2, 100);
    EXPECT_EQ(s.voice.damount, 25);
    EXPECT_EQ(s.voice.tone1, 12);
    EXPECT_EQ(s.voice.tone2, 36);
    // The decay timer is re-armed with an interval of 1 and enabled.
    EXPECT_EQ(p.Timer2.interval(), 1);
    EXPECT_TRUE(p.Timer2.enabled());

    s.voice.level = 3;
    // Column 0 is a rest (tone 0), yet it still copies its volume 90 over the lower level 3, its
    // decay 10 and its shape 0.
    ApplyStep(p, s.voice, 0);
    EXPECT_EQ(s.voice.level, 90) << "a rest still raises the level";
    EXPECT_EQ(s.voice.damount, 10);
    EXPECT_EQ(s.voice.tone1, 0);
    EXPECT_EQ(p.Optos1.selected(), 0);
}

// A disabled decay timer must be ticking again after any trigger.
TEST(NoteTrigger, RestartsAStoppedDecay) {
    Sequencer s;
    s.panel.Timer2.setInterval(1);
    s.panel.Timer2.setEnabled(false);
    NoteTrigger(s.panel, s.voice, 0, 1);
    EXPECT_TRUE(s.panel.Timer2.ticking());
}

// Play only lights Picture3 and enables Timer3. The first tick plays step 0 (tone 4), lights its
// tone lamp, moves the red lamp to step 1 and blackens step 0.
TEST(StepClock, FirstTickPlaysStepZeroAndLightsStepOne) {
    Sequencer s;
    s.panel.Slidertone[0].setValue(4);
    s.clock.play();
    EXPECT_EQ(s.panel.Picture3.colour(), colours::green);
    EXPECT_TRUE(s.panel.Timer3.enabled());
    s.clock.tick();
    EXPECT_EQ(s.voice.tone1, 4);
    EXPECT_EQ(s.clock.stepno(), 1);
    EXPECT_EQ(s.panel.Picture4[1].colour(), colours::red);
    EXPECT_EQ(s.panel.Picture4[0].colour(), colours::black);
    EXPECT_EQ(s.panel.picon[0].colour(), colours::green);
    EXPECT_EQ(s.waveformTicks, 1) << "the waveform is rebuilt inside the step";
    s.clock.tick();
    EXPECT_EQ(s.panel.picon[1].colour(), colours::black) << "a rest leaves its tone lamp dark";
    EXPECT_EQ(s.voice.tone1, 0);
}

// Slider6 is the pattern length. With length 32, 32 ticks wrap to 0 and 31 ticks land on 31.
// Length 1 always gives 0, and with length 4, six ticks give 6 mod 4 = 2.
TEST(StepClock, WrapsAtTheLengthReadAtEveryTick) {
    struct Case { int length; int ticks; int expected; };
    const Case cases[] = {{32, 32, 0}, {32, 31, 31}, {1, 5, 0}, {4, 6, 2}};
    for (const auto& c : cases) {
        Sequencer s;
        s.panel.Slider6.setValue(c.length);
        s.clock.play();
        for (int i = 0; i < c.ticks; ++i) s.clock.tick();
        EXPECT_EQ(s.clock.stepno(), c.expected) << "length " << c.length << " ticks " << c.ticks;
    }
    // With length 1 the position never leaves step 0, so its lamp never goes dark.
    Sequencer one;
    one.panel.Slider6.setValue(1);
    one.clock.play();
    for (int i = 0; i < 3; ++i) one.clock.tick();
    EXPECT_EQ(one.panel.Picture4[0].colour(), colours::red) << "length 1 keeps step 0 red";
}

// The position is at 10 when the length drops to 4. The next tick still plays step 10 (tone 9),
// then wraps to 0 instead of going on to 11.
TEST(StepClock, ShorteningBelowTheRedStepPlaysItThenWraps) {
    Sequencer s;
    s.panel.Slidertone[10].setValue(9);
    s.clock.play();
    for (int i = 0; i < 10; ++i) s.clock.tick();
    ASSERT_EQ(s.clock.stepno(), 10);
    s.panel.Slider6.setValue(4);
    s.clock.tick();
    EXPECT_EQ(s.voice.tone1, 9) << "the step under the red lamp is still played";
    EXPECT_EQ(s.clock.stepno(), 0);
}

// Stop keeps the position and the red lamp. Play resets the position to 0 but leaves the old lamp
// lit until that step is reached. Resume carries on from the current position without resetting
// it.
TEST(StepClock, PlayRestartsAtZeroAndStopKeepsPositionAndVoice) {
    Sequencer s;
    s.clock.play();
    for (int i = 0; i < 5; ++i) s.clock.tick();
    s.clock.stop();
    EXPECT_FALSE(s.panel.Timer3.enabled());
    EXPECT_EQ(s.panel.Picture3.colour(), colours::black);
    EXPECT_EQ(s.clock.stepno(), 5);
    EXPECT_EQ(s.panel.Picture4[5].colour(), colours::red);
    s.clock.play();
    EXPECT_EQ(s.clock.stepno(), 0);
    s.clock.tick();
    EXPECT_EQ(s.panel.Picture4[5].colour(), colours::red) << "the old red lamp stays until reached";
    EXPECT_EQ(s.panel.Picture4[1].colour(), colours::red);

    s.clock.stop();
    s.clock.resume();  // MIDI Continue: on from the step under the red lamp
    EXPECT_TRUE(s.panel.Timer3.enabled());
    EXPECT_EQ(s.panel.Picture3.colour(), colours::green);
    EXPECT_EQ(s.clock.stepno(), 1);
}

TEST(StepClock, TempoValueBecomesTheStepPeriod) {
    Sequencer s;
    // The slider reaches the clock only through this listener, and each value goes straight into
    // Timer3's interval.
    s.panel.sltempo.listen([&](int v) { s.clock.tempoChanged(v); });
    s.panel.sltempo.setValue(200);
    EXPECT_EQ(s.panel.Timer3.interval(), 200);
    s.panel.sltempo.setValue(1600);
    EXPECT_EQ(s.panel.Timer3.interval(), 1600);
    EXPECT_FALSE(s.panel.Timer3.enabled()) << "the tempo neither starts nor stops the clock";
}

// Both reset decays are run. Every step-row slider is pushed to its maximum first, so any row the
// reset misses shows up.
TEST(PatternReset, ButtonAndMenuDifferOnlyInDecay) {
    for (int decay : {kResetButtonDecay, kResetSynthDecay}) {
        Sequencer s;
        auto& p = s.panel;
        for (auto* row : p.stepRows())
            for (auto& sl : *row) sl.setValue(sl.max());
        p.Slider6.setValue(3);
        p.Slider9.setValue(12);
        p.sltempo.setValue(777);
        p.picon[4].setColour(colours::green);
        s.voice.tone1 = 7;
        ResetPattern(p, decay);
        for (int i = 0; i < kSteps; ++i) {
            const int values[8] = {p.Slidertone[i].value(),  p.Slidertl1[i].value(),   p.Sliderw21[i].value(),
                                   p.Slideramsp1[i].value(), p.Slideramsp21[i].value(), p.Sliderfm1[i].value(),
                                   p.VScroll1[i].value(),    p.slider1[i].value()};
            // The order matches `values`: tone, shape 1, shape 2, the two AM rows, FM, volume 90,
            // and the decay under test.
            const int expected[8] = {0, 0, 0, 0, 0, 0, 90, decay};
            for (int k = 0; k < 8; ++k) ASSERT_EQ(values[k], expected[k]) << "column " << i << " row " << k;
        }
        // The length goes back to 32, while Slider9, the tempo, the lamps and the voice are left
        // exactly as they were.
        EXPECT_EQ(p.Slider6.value(), 32);
        EXPECT_EQ(p.Slider9.value(), 12);
        EXPECT_EQ(p.sltempo.value(), 777);
        EXPECT_EQ(p.picon[4].colour(), colours::green);
        EXPECT_EQ(s.voice.tone1, 7);
    }
}

TEST(KeyNoteMap, TwelveKeysInPianoOrderAndNothingElse) {
    const char keys[] = "ZSXDCVGBHNJM";
    for (int i = 0; i < 12; ++i) EXPECT_EQ(ToneForKey(keys[i]), i + 1) << keys[i];
    // Letters outside the twelve, digits, space, lowercase 'z', zero, negative codes and the
    // Escape code all give tone 0.
    for (int code : {int('A'), int('Q'), int('1'), int(' '), int('z'), 0, -1, 0x01000000 /* Escape */}) EXPECT_EQ(ToneForKey(code), 0) << code;
}

/*
 * Tests of the panel's sliders and option groups, and of the state a Synth reaches at start-up. A
 * Synth built over a FakeAudioDevice opens its audio without hardware. The start-up tests call
 * InitAudio, then applyStartValues, then settle, and only then read the panel, the voice and the
 * lamps.
 */
#include <gtest/gtest.h>

#include <memory>

#include "FakeAudioDevice.h"
#include "engine/Synth.h"

using namespace ks;

// For each case, values one below the minimum and one above the maximum are refused and leave the
// value as it was, while both ends are accepted. For example, Slider6 refuses 0 and 33.
TEST(ControlPanel, SlidersRefuseValuesOutsideTheirRange) {
    ControlPanel p;
    struct Case { Slider* s; int min, max; };
    const Case cases[] = {{&p.Slidertone[0], 0, 24}, {&p.Slidertl1[31], 0, 7}, {&p.Slideramsp1[3], 0, 100},
                          {&p.VScroll1[9], 0, 100},  {&p.slider1[2], 0, 25},   {&p.Slider6, 1, 32},
                          {&p.Slider9, 1, 24},       {&p.sltempo, 1, 1600},    {&p.Sliderdraw, 0, 31}};
    for (const auto& c : cases) {
        const int before = c.s->value();
        EXPECT_FALSE(c.s->setValue(c.min - 1));
        EXPECT_FALSE(c.s->setValue(c.max + 1));
        EXPECT_EQ(c.s->value(), before);
        EXPECT_TRUE(c.s->setValue(c.max));
        EXPECT_TRUE(c.s->setValue(c.min));
        EXPECT_EQ(c.s->value(), c.min);
    }
}

// select(8) and select(-1) are refused and the earlier choice, 5, stays selected.
TEST(ControlPanel, OptionGroupsKeepExactlyOneSelected) {
    ControlPanel p;
    EXPECT_TRUE(p.Optos1.isSelected(0));
    EXPECT_TRUE(p.Optos2.isSelected(0));
    EXPECT_TRUE(p.optraw.isSelected(1));
    EXPECT_TRUE(p.Optos1.select(5));
    EXPECT_FALSE(p.Optos1.isSelected(0));
    EXPECT_TRUE(p.Optos2.isSelected(0)) << "the groups are independent";
    EXPECT_FALSE(p.Optos1.select(8));
    EXPECT_FALSE(p.Optos1.select(-1));
    EXPECT_EQ(p.Optos1.selected(), 5);
}

TEST(StartUp, WritesTheStartValues) {
    Synth synth(std::make_unique<test::FakeAudioDevice>());
    ASSERT_TRUE(synth.InitAudio(0));
    synth.startPlayback();
    synth.applyStartValues();
    ASSERT_TRUE(synth.settle());
    auto& p = synth.panel;
    for (int i = 0; i < kSteps; ++i) {
        int k = 0;
        for (auto* row : p.stepRows()) {
            // The rows follow kStepRowParameters, so every column starts with tone through fmSpeed
            // at 0, volume at 90 and decay at 10.
            const int expected[8] = {0, 0, 0, 0, 0, 0, 90, 10};
            ASSERT_EQ((*row)[i].value(), expected[k]) << "column " << i << " row " << k;
            ++k;
        }
    }
    EXPECT_EQ(p.Slider6.value(), 32);
    EXPECT_EQ(p.Slider9.value(), 1);
    EXPECT_EQ(p.sltempo.value(), 200);
    EXPECT_EQ(p.Timer3.interval(), 200) << "the step clock takes the start-up tempo";
    EXPECT_EQ(synth.voice.level, 100);
    EXPECT_EQ(synth.voice.tone1, 0);
    EXPECT_EQ(p.lblcolor[0].colour(), colours::grey);
    EXPECT_EQ(p.lblcolor[6].colour(), colours::yellow);
    EXPECT_EQ(p.lblcolor[7].colour(), colours::white);
    EXPECT_EQ(synth.pen.colour, colours::white);
    EXPECT_EQ(p.Timer2.interval(), 0) << "no decay before the first trigger";
    EXPECT_FALSE(p.Timer2.ticking());
    // The first tick after start-up plays silence.
    synth.advance(1);
    // Each of the 361 entries of cycle1 holds 128 after that tick.
    for (int i = 0; i < 361; ++i) ASSERT_EQ(synth.snapshot().cycle1[i], 128);
}

// Key 'Z' sets tone1 to 1 and lights the key lamp green. The unmapped 'A' returns false, and keyUp
// turns the lamp black.
TEST(StartUp, FirstKeyPlaysAtLevel100) {
    Synth synth(std::make_unique<test::FakeAudioDevice>());
    ASSERT_TRUE(synth.InitAudio(0));
    synth.applyStartValues();
    EXPECT_TRUE(synth.keyDown('Z'));
    ASSERT_TRUE(synth.settle());
    EXPECT_EQ(synth.voice.level, 100);
    EXPECT_EQ(synth.voice.tone1, 1);
    EXPECT_EQ(synth.voice.damount, 10);
    EXPECT_EQ(synth.panel.Pickeys.colour(), colours::green);
    EXPECT_FALSE(synth.keyDown('A'));
    EXPECT_EQ(synth.panel.Pickeys.colour(), colours::green) << "an unmapped key leaves the lamp";
    synth.keyUp();
    EXPECT_EQ(synth.panel.Pickeys.colour(), colours::black);
}

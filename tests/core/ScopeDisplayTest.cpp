// The display model the scope and meter views paint from: band colours, and that a box
// holds exactly what the latest tick drew into it.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "FakeAudioDevice.h"
#include "engine/Synth.h"
#include "sound/ScopeDisplay.h"

using namespace ks;

// Both sides of each boundary are checked: 75 stays green and 76 turns yellow, 95 stays yellow and
// 96 turns red, and 150 shows that values far above the top band stay red.
TEST(ScopeDisplay, MeterBandsChangeColourAt76And96) {
    struct Case { int value; Colour colour; };
    const Case cases[] = {{0, colours::green},   {75, colours::green}, {76, colours::yellow},
                          {95, colours::yellow}, {96, colours::red},   {150, colours::red}};
    for (const auto& c : cases) {
        EXPECT_EQ(meterColour(c.value), c.colour) << c.value;
        // A fresh display for each case means "drawn" and the untouched o1VU meter reflect only
        // this one DrawMeter call.
        ScopeDisplay d;
        d.DrawMeter(static_cast<std::int16_t>(c.value), DisplayBox::Picture2);
        EXPECT_TRUE(d.meter(DisplayBox::Picture2).drawn);
        EXPECT_EQ(d.meter(DisplayBox::Picture2).colour, c.colour) << c.value;
        EXPECT_FALSE(d.meter(DisplayBox::o1VU).drawn) << "the other meter is untouched";
    }
}

TEST(ScopeDisplay, ClearingABoxForgetsOnlyWhatThatBoxShowed) {
    ScopeDisplay d;
    d.PlotScopePoint(0, 3.0f, DisplayBox::WPB1);
    d.PlotScopePoint(0, -4.0f, DisplayBox::Picture1);
    d.DrawMeter(80, DisplayBox::o1VU);
    d.DrawMeter(20, DisplayBox::Picture2);
    // Only growth is required of generation(), not a particular step size.
    const auto before = d.generation();

    d.clear(DisplayBox::WPB1);
    d.clear(DisplayBox::o1VU);
    EXPECT_EQ(d.scope(DisplayBox::WPB1).points, 0);
    EXPECT_FALSE(d.meter(DisplayBox::o1VU).drawn);
    EXPECT_EQ(d.scope(DisplayBox::Picture1).points, 1);
    // With the silent rows below sitting at 125, a sample s is expected at 125 + s, so -4.0 lands
    // at 121.
    EXPECT_FLOAT_EQ(d.scope(DisplayBox::Picture1).y[0], 121.0f);
    EXPECT_TRUE(d.meter(DisplayBox::Picture2).drawn);
    // Clearing alone, with nothing new drawn, must still advance the generation.
    EXPECT_GT(d.generation(), before);
}

// Through the synthesizer's own tick: silence, then a tone, then silence again.
TEST(ScopeDisplay, EachTickReplacesThePictureOfTheTickBefore) {
    // InitAudio(0) has to succeed before any tick can draw into the display.
    Synth synth(std::make_unique<test::FakeAudioDevice>());
    ASSERT_TRUE(synth.InitAudio(0));
    synth.applyStartValues();  // level 100, tone 0
    const auto& d = synth.display;

    // After a silent tick, both scope boxes must hold a full row of kCyclePositions points on the
    // 125 line, and both meters must be drawn at 0 in green. An ASSERT inside the lambda leaves
    // only the lambda.
    auto expectFlatRow = [&](const char* when) {
        for (DisplayBox box : {DisplayBox::WPB1, DisplayBox::Picture1}) {
            const auto& s = d.scope(box);
            ASSERT_EQ(s.points, kCyclePositions) << when;
            for (int i = 0; i < s.points; ++i) ASSERT_FLOAT_EQ(s.y[static_cast<size_t>(i)], 125.0f) << when << " " << i;
        }
        for (DisplayBox box : {DisplayBox::o1VU, DisplayBox::Picture2}) {
            EXPECT_TRUE(d.meter(box).drawn) << when;
            EXPECT_EQ(d.meter(box).value, 0) << when;
            EXPECT_EQ(d.meter(box).colour, colours::green) << when;
        }
    };

    synth.advance(1);
    expectFlatRow("first silent tick");

    // With a decay of 0 the level stays at 100 over both ticks below, so the meter can reach the
    // red band.
    synth.panel.slider1[0].setValue(0);  // the key's column: the note holds
    synth.keyDown('C');                  // tone 5 at level 100
    synth.advance(2);                    // the second tick plays at the level the first copied in
    // The bounds start outside any y a box can hold, so the first position sets both.
    float lowest = 1e9f, highest = -1e9f;
    for (int i = 0; i < kCyclePositions; ++i) {
        lowest = std::min(lowest, d.scope(DisplayBox::WPB1).y[static_cast<size_t>(i)]);
        highest = std::max(highest, d.scope(DisplayBox::WPB1).y[static_cast<size_t>(i)]);
    }
    // The trace has to swing more than 65 either side of the 125 line.
    EXPECT_LT(lowest, 60.0f);
    EXPECT_GT(highest, 190.0f);
    // Above 95 is the red band from the first test, so the value and colour checks agree.
    EXPECT_GT(d.meter(DisplayBox::o1VU).value, 95);
    EXPECT_EQ(d.meter(DisplayBox::o1VU).colour, colours::red);

    synth.play();  // step 0 has tone 0
    // A step falls one tempo period after play, so one extra tick makes sure step 0 has played.
    synth.advance(synth.panel.sltempo.value() + 1);
    // If step 0 had not played, the flat-row check would prove nothing.
    ASSERT_EQ(synth.voice.tone1, 0);
    expectFlatRow("silent tick after a tone");
}

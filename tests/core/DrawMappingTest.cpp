/*
 * Tests how pen positions on the drawing board become step-slider values, the pen column and voice
 * fields, and how the synthesizer's press, move and release handlers drive that pen. The first
 * group calls MapPenMovement directly on a Board. A Board holds its own panel, voice and pen, so
 * each case starts fresh. snapshot flattens everything the mapping may touch into one vector, so a
 * single comparison catches both the wanted write and any stray one. The BoardHandlers group goes
 * through a Synth with a fake audio device, and settle() runs before any check of a value that
 * travels through the engine.
 */
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "FakeAudioDevice.h"
#include "board/DrawMapping.h"
#include "engine/Synth.h"
#include "sequencer/PatternReset.h"

using namespace ks;

namespace {

// The panel after start-up, the pen down in the given colour, draw mode "2".
struct Board {
    ControlPanel panel;
    VoiceState voice;
    PenState pen;
    // The sequencer step that mode one writes to, whatever column the pen is in.
    int stepno = 0;
    explicit Board(Colour colour = colours::white) {
        for (int i = 0; i < kSteps; ++i) WriteStartColumn(panel, i, 10);
        // -1 marks the pen as down, so moves write; the pen-up test sets 0 to stop all writes.
        pen.drawing = -1;
        pen.colour = colour;
    }
    void move(float x, float y) { MapPenMovement(pen, x, y, stepno, panel, voice); }
};

// Every Value of the pattern and the pen column, and the voice fields the board may write.
std::vector<int> snapshot(ControlPanel& p, const VoiceState& v) {
    std::vector<int> all;
    for (StepRow* row : p.stepRows())
        for (const Slider& s : *row) all.push_back(s.value());
    all.push_back(p.Sliderdraw.value());
    // Voice fields are appended in a fixed order, so two snapshots compare field by field; fields
    // the mapping should never touch are included to catch stray writes.
    for (int f : {v.amsp, v.fmsp, v.amsp2, v.damount, v.level, v.tone1, v.tone2, v.amp1, v.amp2}) all.push_back(f);
    return all;
}

// This returns void so that gtest's ASSERT macros can be used; the caller wraps it in
// ASSERT_NO_FATAL_FAILURE so the first bad slider ends the test.
void expectEverySliderInRange(ControlPanel& p) {
    for (StepRow* row : p.stepRows())
        for (const Slider& s : *row) ASSERT_TRUE(s.accepts(s.value())) << s.value();
    ASSERT_TRUE(p.Sliderdraw.accepts(p.Sliderdraw.value()));
}

}  // namespace

TEST(DrawMapping, ColumnValueRoundsHalvesToEven) {
    // The cases fit x/160 rounded half to even: 400/160 = 2.5 gives 2, 720/160 = 4.5 gives 4, and
    // -81/160 ≈ -0.506 gives -1. Results outside 0..31 are left for the callers to clamp.
    const struct { float x; int column; } cases[] = {
        {0, 0},    {80, 0},    {90, 1},    {240, 2},   {400, 2},   {720, 4},
        {4800, 30}, {4980, 31}, {-80, 0},  {-81, -1},  {5040, 32},
    };
    for (const auto& c : cases) EXPECT_EQ(ColumnValue(c.x), c.column) << "x = " << c.x;
}

TEST(DrawMapping, HeightValueRoundsThenTruncatesTowardsZero) {
    // The three divisors are the ones the colour rows use below. For example, -99 divided by 50 is
    // -1.98, which truncates to -1 rather than flooring to -2.
    const struct { float y; int by50, by200, by720; } cases[] = {
        {0, 0, 0, 0},         {45, 0, 0, 0},       {60, 1, 0, 0},      {1005, 20, 5, 1},
        {2400, 48, 12, 3},    {4980, 99, 24, 6},   {5040, 100, 25, 7}, {5100, 102, 25, 7},
        {149.5f, 3, 0, 0},    {150.5f, 3, 0, 0},   {-0.5f, 0, 0, 0},   {-60, -1, 0, 0},
        {-99, -1, 0, 0},      {-150.5f, -3, 0, 0}, {-720, -14, -3, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HeightValue(c.y, 50), c.by50) << "y = " << c.y;
        EXPECT_EQ(HeightValue(c.y, 200), c.by200) << "y = " << c.y;
        EXPECT_EQ(HeightValue(c.y, 720), c.by720) << "y = " << c.y;
    }
}

// One movement writes the pen column, one step slider and, for three colours, one voice
// field at once; nothing else changes.
TEST(DrawMapping, EachColourWritesItsRowAndOnlyItsImmediateField) {
    const struct {
        const char* name;
        Colour colour;
        float y;
        // A pointer to the step row that the colour writes, so one table can cover every row.
        StepRow ControlPanel::*row;
        int value;
        // Null for colours that write no voice field during the move.
        std::int16_t VoiceState::*immediate;
        int immediateValue;
    } cases[] = {
        {"light cyan", colours::lightCyan, 1005, &ControlPanel::Slideramsp1, 20, &VoiceState::amsp, 20},
        {"light red", colours::red, 2400, &ControlPanel::Sliderfm1, 48, &VoiceState::fmsp, 48},
        {"yellow", colours::yellow, 1005, &ControlPanel::Slideramsp21, 20, nullptr, 0},
        {"grey", colours::grey, 1005, &ControlPanel::Slidertone, 5, &VoiceState::amsp2, 20},
        {"light blue", colours::lightBlue, 4980, &ControlPanel::Slidertl1, 6, nullptr, 0},
        {"light green", colours::green, 4980, &ControlPanel::Sliderw21, 6, nullptr, 0},
        {"light magenta", colours::lightMagenta, 2400, &ControlPanel::VScroll1, 48, nullptr, 0},
        {"white", colours::white, 2400, &ControlPanel::slider1, 12, nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Board b(c.colour);
        // Set to 7 so that a write to any of these fields shows even when it writes the start
        // value.
        b.voice.amsp = b.voice.fmsp = b.voice.amsp2 = 7;
        VoiceState wantVoice = b.voice;
        b.move(1600, c.y);  // column 10

        ControlPanel want;
        for (int i = 0; i < kSteps; ++i) WriteStartColumn(want, i, 10);
        (want.*(c.row))[10].setValue(c.value);
        want.Sliderdraw.setValue(10);
        if (c.immediate) wantVoice.*(c.immediate) = static_cast<std::int16_t>(c.immediateValue);
        EXPECT_EQ(snapshot(b.panel, b.voice), snapshot(want, wantVoice));
    }
}

TEST(DrawMapping, WhiteStrokeAcrossTheBoardSetsEveryDecayAndNothingElse) {
    Board b;
    ControlPanel want;
    for (int i = 0; i < kSteps; ++i) {
        WriteStartColumn(want, i, 10);
        want.slider1[i].setValue(12);
    }
    want.Sliderdraw.setValue(31);
    const VoiceState voiceBefore = b.voice;
    // A stride of 15 is far below one 160-wide column, so every column from 0 to 31 is visited;
    // the last x, 4980, leaves the pen column at 31.
    for (int x = 0; x <= 4980; x += 15) b.move(static_cast<float>(x), 2400);
    EXPECT_EQ(snapshot(b.panel, b.voice), snapshot(want, voiceBefore));
}

TEST(DrawMapping, WaveshapePensNeverReachTheEighthShapeOnTheBoard) {
    for (Colour c : {colours::lightBlue, colours::green}) {
        Board b(c);
        // The largest y on the board, 4980, gives 4980 div 720 = 6. The x values land on columns
        // 0, 16 (2490/160 ≈ 15.6) and 31.
        for (int y = 0; y <= 4980; y += 15)
            for (int x : {0, 2490, 4980}) b.move(static_cast<float>(x), static_cast<float>(y));
        for (int i = 0; i < kSteps; ++i) {
            EXPECT_LE(b.panel.Slidertl1[i].value(), 6);
            EXPECT_LE(b.panel.Sliderw21[i].value(), 6);
        }
        const StepRow& row = c == colours::lightBlue ? b.panel.Slidertl1 : b.panel.Sliderw21;
        EXPECT_EQ(row[0].value(), 6);
        EXPECT_EQ(row[16].value(), 6);
        EXPECT_EQ(row[31].value(), 6);
    }
}

TEST(DrawMapping, ModeOneWritesTheSequencerStepWhateverTheColumn) {
    Board b(colours::grey);
    // Index 0 of optraw picks mode one, where stepno, not the pen column, chooses the slider
    // written.
    b.panel.optraw.select(0);
    b.stepno = 17;
    for (int x = 0; x <= 4980; x += 300) b.move(static_cast<float>(x), 1005);
    // 2400 div 200 = 12 on Slidertone[17]; amsp2 takes 2400 div 50 = 48.
    b.move(4980, 2400);  // the last position wins
    for (int i = 0; i < kSteps; ++i) EXPECT_EQ(b.panel.Slidertone[i].value(), i == 17 ? 12 : 0) << i;
    EXPECT_EQ(b.panel.Sliderdraw.value(), 31) << "the pen column follows the pen in either mode";
    EXPECT_EQ(b.voice.amsp2, 48);
}

TEST(DrawMapping, PenUpWritesNothingAndKeepsThePenColumn) {
    Board b(colours::lightCyan);
    b.move(3200, 1005);
    ASSERT_EQ(b.panel.Sliderdraw.value(), 20);
    // 3200/160 = 20 was the last column written; with the pen up it stays 20.
    b.pen.drawing = 0;
    const auto before = snapshot(b.panel, b.voice);
    for (float x : {0.f, 800.f, 4980.f, -5000.f}) b.move(x, 4000);
    EXPECT_EQ(snapshot(b.panel, b.voice), before);
}

// Positions outside the board clamp the column and the height value into the sliders' ranges;
// the immediate writes take y div 50 as computed, saturated to the 16-bit field.
TEST(DrawMapping, PositionsOutsideTheBoardClampIntoTheSliders) {
    // x = -100 gives a column of -1, clamped to 0. y = 5100 gives 102, clamped to 100 on the
    // slider but kept in amsp. y = -1e7 gives -200000, saturated to -32768.
    const struct { float x, y; int column; int value; int amsp; } cases[] = {
        {-1e6f, 2400, 0, 48, 48},     {-100, 2400, 0, 48, 48},     {5040, 2400, 31, 48, 48},
        {1e7f, 2400, 31, 48, 48},     {2400, -1e6f, 15, 0, -20000}, {2400, -100, 15, 0, -2},
        {2400, 5040, 15, 100, 100},   {2400, 5100, 15, 100, 102},   {2400, 1e7f, 15, 100, 32767},
        {-1e6f, -1e6f, 0, 0, -20000}, {1e7f, 1e7f, 31, 100, 32767}, {-1e7f, -1e7f, 0, 0, -32768},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "x = " << c.x << ", y = " << c.y);
        Board b(colours::lightCyan);
        b.move(c.x, c.y);
        EXPECT_EQ(b.panel.Sliderdraw.value(), c.column);
        EXPECT_EQ(b.panel.Slideramsp1[c.column].value(), c.value);
        EXPECT_EQ(b.voice.amsp, c.amsp);
    }
}

TEST(DrawMapping, NoPositionLeavesAnySliderRangeForAnyColourOrMode) {
    // This includes the float extremes and both infinities, so the clamping must hold even when
    // the division overflows or is not finite.
    const float far[] = {-1e7f, -1e6f, -5000, -100, -81, 0, 2490, 4980, 5040, 5100, 1e6f, 1e7f,
                         std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest(),
                         std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
    for (int mode : {0, 1})
        for (Colour c : kPalette) {
            Board b(c);
            b.panel.optraw.select(mode);
            // Step 31 is the last index, so mode one writes the edge of each row.
            b.stepno = 31;
            for (float x : far)
                for (float y : far) {
                    b.move(x, y);
                    ASSERT_NO_FATAL_FAILURE(expectEverySliderInRange(b.panel));
                }
        }
    // The waveshape pens do reach the eighth shape below the board, where y div 720 is 7.
    Board blue(colours::lightBlue);
    // 5040 div 720 = 7 is still within the slider's range, so the limit of 6 seen earlier comes
    // from the board's extent, not from clamping.
    blue.move(0, 5040);
    EXPECT_EQ(blue.panel.Slidertl1[0].value(), 7);
}

// The board's handlers on the synthesizer: press, move and release.
TEST(BoardHandlers, AnyPressRaisesTheLevelToTheFirstDecayValue) {
    // After the press, the level is the larger of the old level and slider1[0]: 10 against 3 gives
    // 10, 10 against 50 keeps 50, and 0 against -5 gives 0.
    const struct { int decay0; int level; MouseButton button; int after; } cases[] = {
        {10, 3, MouseButton::Left, 10},  {10, 3, MouseButton::Right, 10}, {10, 3, MouseButton::Middle, 10},
        {10, 50, MouseButton::Left, 50}, {0, 0, MouseButton::Right, 0},     {0, -5, MouseButton::Left, 0},
        {25, 24, MouseButton::Other, 25},
    };
    for (const auto& c : cases) {
        Synth s(std::make_unique<test::FakeAudioDevice>());
        s.applyStartValues();
        s.panel.slider1[0].setValue(c.decay0);
        s.panel.slider1[1].setValue(25);  // only element 0 counts
        // The level reaches voice through the engine, which is why settle() must run before the
        // check.
        s.engine().post(EngineEvent::voice(VoiceField::level, c.level));
        s.boardPress(c.button, 300, 300);
        ASSERT_TRUE(s.settle());
        EXPECT_EQ(s.voice.level, c.after) << c.decay0 << " " << c.level;
        // Only the left button puts the pen down; every other button leaves it up.
        EXPECT_EQ(s.pen.drawing, c.button == MouseButton::Left ? -1 : 0);
    }
}

TEST(BoardHandlers, PressMovesAndReleasesKeepThePenState) {
    Synth s(std::make_unique<test::FakeAudioDevice>());
    s.applyStartValues();
    s.keyDown('Z');  // the decay runs
    ASSERT_TRUE(s.settle());
    ASSERT_TRUE(s.panel.Timer2.ticking());
    s.boardPress(MouseButton::Left, 450, 600);
    EXPECT_EQ(s.pen.currentX, 450);
    EXPECT_EQ(s.pen.currentY, 600);
    // The press only records the position; the later move is what writes column 3 (480/160).
    EXPECT_EQ(s.panel.slider1[2].value(), 10) << "a press writes no parameter";
    s.boardMove(480, 2400);
    EXPECT_EQ(s.panel.slider1[3].value(), 12);
    // Releasing the right button stops Timer2 once the engine settles, yet the pen stays down and
    // keeps drawing at column 6.
    s.boardRelease(MouseButton::Right);
    ASSERT_TRUE(s.settle());
    EXPECT_FALSE(s.panel.Timer2.enabled());
    EXPECT_EQ(s.pen.drawing, -1) << "the right button leaves the pen down";
    s.boardMove(960, 2400);
    EXPECT_EQ(s.panel.slider1[6].value(), 12);
    EXPECT_EQ(s.pen.currentX, 960);
    // Only releasing the left button lifts the pen, so the move to 1600 leaves column 10 and the
    // pen column at 6.
    s.boardRelease(MouseButton::Left);
    EXPECT_EQ(s.pen.drawing, 0);
    s.boardMove(1600, 2400);
    EXPECT_EQ(s.panel.slider1[10].value(), 10);
    EXPECT_EQ(s.panel.Sliderdraw.value(), 6);

    s.paletteClick(0);
    EXPECT_EQ(s.pen.colour, colours::grey);
    s.paletteClick(6);
    EXPECT_EQ(s.pen.colour, colours::yellow);
    // Clearing resets the pen position to 0,0 but keeps the chosen colour.
    s.clearBoard();
    EXPECT_EQ(s.pen.currentX, 0);
    EXPECT_EQ(s.pen.currentY, 0);
    EXPECT_EQ(s.pen.colour, colours::yellow);
}

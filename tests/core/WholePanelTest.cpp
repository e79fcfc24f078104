// A reset, an opened document, an undo or a redo changes hundreds of sliders; the engine takes
// them at one moment, so that no step ever plays a column half changed, wherever the change
// falls between two millisecond boundaries.
#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <vector>

#include "FakeAudioDevice.h"
#include "engine/Synth.h"
#include "sequencer/PatternReset.h"

using namespace ks;

namespace {

struct RealTimeFake : test::FakeAudioDevice {
    bool realTime() const override { return true; }
};

// The wall clock: each reading moves it on by `readingNs`, as the window's thread takes time
// between one slider's event and the next.
std::int64_t nowNs = 0;
std::int64_t readingNs = 0;
std::int64_t readClock() { return nowNs += readingNs; }

constexpr double kNsPerSample = 1e9 / SoundEngine::kRate;

// What a step took from its column.
using Column = std::tuple<int, int, int, int, int, int, int>;
Column played(const EngineSnapshot& s) {
    return {s.voice.tone1, s.shape1, s.shape2, s.voice.amsp, s.voice.amsp2, s.voice.fmsp, s.voice.damount};
}
const Column kBefore{5, 3, 4, 50, 30, 40, 7};
const Column kReset{0, 0, 0, 0, 0, 0, 0};

void writeColumn(ControlPanel& p, int i) {
    p.Slidertone[i].setValue(5);
    p.Slidertl1[i].setValue(3);
    p.Sliderw21[i].setValue(4);
    p.Slideramsp1[i].setValue(50);
    p.Slideramsp21[i].setValue(30);
    p.Sliderfm1[i].setValue(40);
    p.slider1[i].setValue(7);
}

// A synthesizer stepping every millisecond through column 0, rendered in real time on the
// fake clock, one block of `frames` at a time.
struct Stepping {
    Synth synth{std::make_unique<RealTimeFake>()};
    std::vector<std::int16_t> out = std::vector<std::int16_t>(64);

    Stepping() {
        nowNs = 0;
        readingNs = 0;
        synth.engine().setWallClock(&readClock);
        EXPECT_TRUE(synth.InitAudio(0));
        synth.startPlayback();
        synth.applyStartValues();
        for (int i = 0; i < kSteps; ++i) writeColumn(synth.panel, i);
        synth.panel.Slider6.setValue(1);
        synth.panel.sltempo.setValue(1);
        synth.play();
        for (int k = 0; k < 8; ++k) render(22);
    }
    std::int64_t samples() const { return synth.snapshot().samples; }
    void render(int frames) {
        readingNs = 0;
        nowNs = static_cast<std::int64_t>(static_cast<double>(samples()) * kNsPerSample);
        synth.engine().render(out.data(), frames);
        synth.pull();
    }
};

}  // namespace

TEST(WholePanel, AResetNeverPlaysAHalfResetColumnWhereverItFalls) {
    int mixed = 0, checkedSteps = 0;
    for (int offset = 0; offset < 2000; ++offset) {
        Stepping s;
        ASSERT_EQ(played(s.synth.snapshot()), kBefore);
        // The reset starts `offset` half-microseconds after the last rendered sample's time,
        // and each of its events is read off the clock 0.7 us after the one before.
        nowNs = static_cast<std::int64_t>(static_cast<double>(s.samples()) * kNsPerSample) + offset * 500;
        readingNs = 700;
        s.synth.resetButton();
        std::int64_t steps = s.synth.snapshot().steps;
        for (int frame = 0; frame < 110; ++frame) {
            s.render(1);
            if (s.synth.snapshot().steps == steps) continue;
            steps = s.synth.snapshot().steps;
            ++checkedSteps;
            const Column c = played(s.synth.snapshot());
            if (c != kBefore && c != kReset) ++mixed;
        }
        EXPECT_EQ(played(s.synth.snapshot()), kReset) << "the reset landed, at offset " << offset;
        if (HasFailure()) break;
    }
    EXPECT_EQ(mixed, 0) << "steps that played a column half reset, of " << checkedSteps;
    EXPECT_GT(checkedSteps, 2000 * 3);
}

// Changes made under one guard reach the engine as one event, after any made before it; the
// guards nest, and a guard under which nothing changed sends nothing.
TEST(WholePanel, ChangesUnderAGuardArriveAsOneEventInOrder) {
    Synth synth(std::make_unique<test::FakeAudioDevice>());
    ASSERT_TRUE(synth.InitAudio(0));
    synth.startPlayback();
    synth.applyStartValues();
    ASSERT_TRUE(synth.settle());
    const std::uint64_t before = synth.engine().postedSeq();
    synth.panel.Slidertone[3].setValue(9);
    { const auto unchanged = synth.changeWholePanel(); }
    EXPECT_EQ(synth.engine().postedSeq(), before + 1) << "an empty guard sends nothing";
    {
        const auto outer = synth.changeWholePanel();
        {
            const auto inner = synth.changeWholePanel();
            ResetPattern(synth.panel, kResetButtonDecay);
        }
        EXPECT_EQ(synth.engine().postedSeq(), before + 1) << "nothing leaves before the outer guard ends";
        synth.panel.sltempo.setValue(321);
        synth.panel.Slider9.setValue(7);
    }
    EXPECT_EQ(synth.engine().postedSeq(), before + 2);
    ASSERT_TRUE(synth.settle());
    ControlPanel& engine = synth.engine().offlinePanel();
    EXPECT_EQ(engine.Slidertone[3].value(), 0) << "the single change came first, the reset after it";
    EXPECT_EQ(engine.sltempo.value(), 321);
    EXPECT_EQ(engine.Slider9.value(), 7);
    EXPECT_EQ(engine.Slider6.value(), 32);
    EXPECT_EQ(engine.VScroll1[31].value(), 90);
}

// More whole panels than the engine has slots for, posted while it takes none: none is lost,
// each arrives in order, and the last one wins.
TEST(WholePanel, MoreWholePanelsThanSlotsWaitTheirTurn) {
    Synth synth(std::make_unique<test::FakeAudioDevice>());
    ASSERT_TRUE(synth.InitAudio(0));
    synth.startPlayback();
    synth.applyStartValues();
    for (int k = 1; k <= 40; ++k) {
        const auto whole = synth.changeWholePanel();
        for (int i = 0; i < kSteps; ++i) synth.panel.Slidertone[i].setValue(k % 25);
        synth.panel.sltempo.setValue(k);
    }
    ASSERT_TRUE(synth.settle());
    EXPECT_EQ(synth.snapshot().appliedSeq, synth.engine().postedSeq());
    ControlPanel& engine = synth.engine().offlinePanel();
    EXPECT_EQ(engine.sltempo.value(), 40);
    for (int i = 0; i < kSteps; ++i) ASSERT_EQ(engine.Slidertone[i].value(), 40 % 25) << i;
}

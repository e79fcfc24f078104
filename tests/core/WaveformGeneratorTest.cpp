/*
 * Exercises WaveformGenerator, which on each tick fills two oscillators' 361-byte cycles from a
 * VoiceState and two shape selectors. It writes those cycles through a CycleWriter and plots and
 * meters them through a DisplaySink. Recording sinks log the clears, writes and meters in order. A
 * Fixture pins the clock to a field the test sets before each tick. The tests cover call order,
 * silence at tone 0, each shape's formula, when new amplitudes take effect, bytes that overflow,
 * negative FM harmonics, the noise source, and that caching or holding the clock changes no
 * output.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "panel/ControlPanel.h"
#include "sound/NoiseGenerator.h"
#include "sound/WaveformGenerator.h"

using namespace ks;

namespace {

// Keeps a copy of every cycle written, per oscillator index 0 or 1. It needs `log` set before the
// first write and always reports success.
struct RecordingWriter : CycleWriter {
    std::vector<std::string>* log;
    std::vector<std::vector<std::uint8_t>> writes[2];
    bool WriteCycle(int index, const std::uint8_t* data, std::size_t size) override {
        log->push_back("write" + std::to_string(index));
        writes[index].emplace_back(data, data + size);
        return true;
    }
};

// Clears and meters go into the shared log, but plotted points are only counted, so the log stays
// short. A clear empties that box's points, so `plotted` holds only the latest tick.
struct RecordingDisplay : DisplaySink {
    std::vector<std::string>* log;
    int points[4] = {};
    std::vector<std::pair<int, float>> plotted[4];
    void clear(DisplayBox b) override {
        log->push_back("clear" + std::to_string(int(b)));
        plotted[int(b)].clear();
    }
    void PlotScopePoint(int position, float sample, DisplayBox b) override {
        ++points[int(b)];
        plotted[int(b)].emplace_back(position, sample);
    }
    void DrawMeter(std::int16_t v, DisplayBox b) override {
        log->push_back("meter" + std::to_string(int(b)) + "=" + std::to_string(v));
    }
};

// A generator on a fixed clock reading, with its outputs recorded.
struct Fixture {
    ControlPanel panel;
    VoiceState voice;
    float time = 0.0f;
    // Built from the voice and selectors declared above it, with a clock that reads `time`
    // whenever the generator asks, so tests set `time` before calling tick().
    WaveformGenerator gen{voice, panel.Optos1, panel.Optos2, [this] { return time; }};
    std::vector<std::string> log;
    RecordingWriter writer;
    RecordingDisplay display;
    Fixture() {
        writer.log = &log;
        display.log = &log;
        gen.setOutput(&writer);
        gen.setDisplay(&display);
    }
    void setVoice(int tone, int level, int shape1, int shape2) {
        voice.tone1 = static_cast<std::int16_t>(tone);
        // Level and both amplitudes are set equal, so the old-amplitude effect at position 0 shows
        // only when a test changes an amplitude afterwards.
        voice.level = voice.amp1 = voice.amp2 = static_cast<std::int16_t>(level);
        panel.Optos1.select(shape1);
        panel.Optos2.select(shape2);
    }
};

// The expected byte is the sample rounded to float, then offset by 128 and rounded to nearest:
// +100 gives 228 and -100 gives 28.
int byteOf(double sample) { return static_cast<int>(std::nearbyint(static_cast<double>(static_cast<float>(sample)) + 128)); }

}  // namespace

// With an all-zero voice, one tick clears all four boxes, then writes oscillator 1, meters box 1,
// writes oscillator 2 and meters box 3. Boxes 0 and 2 each get 361 scope points.
TEST(WaveformTick, StepsRunInOrder) {
    Fixture f;
    f.gen.tick();
    const std::vector<std::string> expected = {"clear0", "clear1", "clear2", "clear3", "write0",
                                               "meter1=0", "write1", "meter3=0"};
    EXPECT_EQ(f.log, expected);
    EXPECT_EQ(f.display.points[0], 361);
    EXPECT_EQ(f.display.points[2], 361);
    ASSERT_EQ(f.writer.writes[0].size(), 1u);
    EXPECT_EQ(f.writer.writes[0][0].size(), 361u) << "element 360 is passed but only 0..359 play";
}

// Row 5 is skipped because its formulas are not zero at x = 0. At tone 0 every position has x = 0,
// so every byte must sit on 128.
TEST(WaveformTick, ToneZeroIsSilenceForEveryShapeButRowFive) {
    for (int row = 0; row < 8; ++row) {
        if (row == 5) continue;
        Fixture f;
        f.setVoice(0, 100, row, row);
        f.voice.amsp = 3;  // lets oscillator 2 sound
        f.time = 0.5f;
        f.gen.tick();
        for (int i = 0; i < 361; ++i) {
            ASSERT_EQ(f.gen.cycleBytes1()[i], 128) << "row " << row << " position " << i;
            ASSERT_EQ(f.gen.cycleBytes2()[i], 128) << "row " << row << " position " << i;
        }
    }
}

TEST(WaveformTick, ToneZeroRowFiveIsAFlatOffset) {
    Fixture f;
    f.setVoice(0, 50, 5, 5);
    f.voice.amsp = 1;
    f.time = 1.0f;
    f.gen.tick();
    // Oscillator 1 repeats one random value; oscillator 2 is A tan(cos 0) = A tan 1, modulated by sin(1).
    for (int i = 1; i < 361; ++i) EXPECT_EQ(f.gen.cycleBytes1()[i], f.gen.cycleBytes1()[0]);
    const float s2 = static_cast<float>(static_cast<float>(50 * std::tan(1.0)) * std::sin(1.0));
    // At tone 0 every position has the same x, so position 7 stands for all of them.
    EXPECT_EQ(f.gen.cycleBytes2()[7], byteOf(s2));
}

// Tone 3 gives three periods in 360 positions, and A = 100 gives 128 ± 100. Position 30 is 3 × 30°
// = 90° and position 90 is 270°, and the rise count finds the three upward zero crossings.
TEST(WaveformTick, ThreePeriodsOfSineWithPeaks228And28) {
    Fixture f;
    f.setVoice(3, 100, 0, 0);
    f.gen.tick();
    const auto& b = f.gen.cycleBytes1();
    EXPECT_EQ(*std::max_element(b.begin(), b.begin() + 360), 228);
    EXPECT_EQ(*std::min_element(b.begin(), b.begin() + 360), 28);
    EXPECT_EQ(b[30], 228);   // first crest at a twelfth of the cycle
    EXPECT_EQ(b[90], 28);
    int rises = 0;
    for (int i = 0; i < 360; ++i) rises += (b[i] < 128 && b[(i + 1) % 360] >= 128);
    EXPECT_EQ(rises, 3);
    for (int i = 0; i < 361; ++i) ASSERT_EQ(f.gen.cycleBytes2()[i], 128) << "sin(t * 0) silences oscillator 2";
    EXPECT_EQ(f.gen.peak1(), 100);
    EXPECT_EQ(f.gen.peak2(), 0);
}

// amp2 is 10 before the tick while the level is 60. Position 0 is built with 10 and position 1
// with 60, and both amplitudes end at 60.
TEST(WaveformTick, PositionZeroUsesAmplitudesFromBeforeTheTick) {
    // Oscillator 2's row 5 is A tan(cos x), not zero at x = 0, so position 0 shows the old amplitude.
    Fixture h;
    h.setVoice(3, 60, 0, 5);
    h.voice.amp2 = 10;
    h.voice.amsp = 1;
    h.time = 1.0f;
    h.gen.tick();
    const float s0 = static_cast<float>(static_cast<float>(10 * std::tan(1.0)) * std::sin(1.0));
    EXPECT_EQ(h.gen.cycleBytes2()[0], byteOf(s0));
    // The angle per position is one degree in radians rounded to float, then times tone 3.
    const double x1 = static_cast<double>(static_cast<float>(0.01745329251994)) * 3;
    const float s1 = static_cast<float>(static_cast<float>(60 * std::tan(std::cos(x1))) * std::sin(1.0));
    EXPECT_EQ(h.gen.cycleBytes2()[1], byteOf(s1));
    EXPECT_EQ(h.voice.amp1, 60);
    EXPECT_EQ(h.voice.amp2, 60);
}

// Every shape row, both oscillators, against the formulas written out plainly.
TEST(WaveformTick, EveryShapeRowMatchesItsFormula) {
    using F = std::function<double(double A, double x)>;
    // The eight expected shape formulas in selector order. Row 5 is checked only for oscillator 2,
    // so for that row oscillator 1 is set to row 0 and its check skipped.
    const F rows[8] = {
        [](double A, double x) { return A * std::sin(x); },
        [](double A, double x) { return A * std::floor(std::sin(x)); },
        [](double A, double x) { return A * std::sin(x) * std::sin(std::tan(x)); },
        [](double A, double x) {
            return A * std::floor(std::cos(x)) * std::sin(x) * std::sin(std::cos(x)) * std::tan(std::sin(x));
        },
        [](double A, double x) {
            return A * std::sin(x) * std::cos(x) * std::cos(std::sin(x)) * std::sin(std::tan(x)) *
                   std::sin(std::tan(x));
        },
        [](double A, double x) { return A * std::tan(std::cos(x)); },  // oscillator 2's row 5
        [](double A, double x) {
            return (std::floor(std::sin(x)) / 2) * A + std::floor(std::sin(x)) - std::sin(std::floor(x));
        },
        [](double A, double x) { return A * std::sin(std::floor(x)); },
    };
    // With amsp 2 and amsp2 1 at t = 0.75, oscillator 1 is expected to be scaled by cos 0.75 and
    // cos 1.5, and oscillator 2 by cos 0.75 and sin 1.5.
    const float t = 0.75f;
    for (int tone : {1, 5, 24}) {
        for (int row = 0; row < 8; ++row) {
            Fixture f;
            f.setVoice(tone, 60, row == 5 ? 0 : row, row);
            f.voice.amsp = 2;
            f.voice.amsp2 = 1;
            f.time = t;
            f.gen.tick();
            for (int i = 0; i < 361; ++i) {
                const double x = static_cast<double>(static_cast<float>(i * 0.01745329251994)) * tone;
                float s2 = static_cast<float>(rows[row](60, x));
                s2 = static_cast<float>(s2 * std::cos(double(t) * 1));
                s2 = static_cast<float>(s2 * std::sin(double(t) * 2));
                const int expected = byteOf(s2);
                // Oscillator 2 bytes are compared only where the expected value fits a byte.
                // Out-of-range positions are left to the overflow test below.
                if (expected >= 0 && expected <= 255) {
                    ASSERT_EQ(f.gen.cycleBytes2()[i], expected) << "row " << row << " tone " << tone << " i " << i;
                }
                if (row == 5) continue;
                float s1 = static_cast<float>(rows[row](60, x));
                s1 = static_cast<float>(s1 * std::cos(double(t) * 1));
                s1 = static_cast<float>(s1 * std::cos(double(t) * 2));
                ASSERT_EQ(f.gen.cycleBytes1()[i], byteOf(s1)) << "row " << row << " tone " << tone << " i " << i;
            }
        }
    }
}

// Oscillator 1 on row 5 is noise. At A = 50 every byte fits, but at A = 100 some positions
// overflow and keep the previous tick's byte. The kept count looks for those unchanged, quieter
// bytes.
TEST(WaveformTick, NoiseAboveByteRangeKeepsOldBytesWhilePeakRises) {
    Fixture f;
    f.setVoice(3, 50, 5, 0);
    f.gen.tick();
    const auto before = f.gen.cycleBytes1();
    f.setVoice(3, 100, 5, 0);
    f.gen.tick();
    int kept = 0;
    for (int i = 0; i < 361; ++i) {
        const int b = f.gen.cycleBytes1()[i];
        if (b == before[i] && b < 228) ++kept;  // an old byte of the quieter tick
        EXPECT_GE(b, 128) << "noise row never goes below the zero line without modulation";
    }
    EXPECT_GT(kept, 10) << "about 9% of positions overflow at A = 100";
    // The peak must rise above 128 yet stay at most 156.
    EXPECT_GT(f.gen.peak1(), 128);
    EXPECT_LE(f.gen.peak1(), 156);
}

// With tone 4 and fmsp 2, time π turns the harmonic into -4, so the sine mirrors about 128 within
// one of rounding. At π/2 the harmonic is 0 and every byte sits on 128.
TEST(WaveformTick, FrequencyModulationMovesHarmonicThroughNegativeValues) {
    // With the clock at a quarter turn of the FM cosine the harmonic is 0, at half a turn it is -tone.
    Fixture f;
    f.setVoice(4, 100, 0, 0);
    f.voice.fmsp = 2;  // angular speed 1 rad/s
    f.time = static_cast<float>(M_PI);
    f.gen.tick();
    Fixture g;
    g.setVoice(4, 100, 0, 0);
    g.gen.tick();
    for (int i = 1; i < 360; ++i) ASSERT_NEAR(f.gen.cycleBytes1()[i] - 128, -(g.gen.cycleBytes1()[i] - 128), 1) << i;
    Fixture h;
    h.setVoice(4, 100, 0, 0);
    h.voice.fmsp = 2;
    h.time = static_cast<float>(M_PI / 2);
    h.gen.tick();
    for (int i = 0; i < 361; ++i) ASSERT_EQ(h.gen.cycleBytes1()[i], 128);
}

// A positive argument draws a new value, zero repeats the last one, and a negative argument
// reseeds from itself so the same negative value repeats its result. 10000 draws all stay in [0,
// 1).
TEST(NoiseGenerator, ThreeArgumentCases) {
    NoiseGenerator n;
    const double a = n.next(1.0);
    const double b = n.next(2.0);
    EXPECT_NE(a, b);
    EXPECT_EQ(n.next(0.0), b) << "zero repeats the last value";
    EXPECT_EQ(n.next(0.0), b);
    const double s1 = n.next(-3.5);
    n.next(1.0);
    EXPECT_EQ(n.next(-3.5), s1) << "a negative argument restarts from a seed made of it";
    EXPECT_NE(n.next(-7.25), s1);
    NoiseGenerator m;
    for (int i = 0; i < 10000; ++i) {
        const double r = m.next(1.0);
        ASSERT_GE(r, 0.0);
        ASSERT_LT(r, 1.0);
    }
}

// A tick that takes the unmodulated samples from the tick before gives the bytes and peaks
// of a tick that computes every position afresh, through shape, tone, amplitude, level, FM
// and AM changes and a clock that moves a millisecond a tick.
// Against a tick that computes every position afresh, reading the clock at each: one that
// reuses the samples before modulation, and one that reads the clock once a tick (as on the
// sound timeline) and works a stage at a time.
TEST(WaveformTick, ReusingTheUnmodulatedSamplesOrHoldingTheClockChangesNoByte) {
    // The three generators get identical inputs every tick. `fresh` drops its cached samples
    // before each tick and `held` reads the clock once per tick. All are compared with `fresh` on
    // bytes and peaks, and `held` also on plots and amplitudes.
    Fixture reusing, fresh, held;
    held.gen.setClockHeldThroughTick(true);
    std::uint32_t seed = 12345;
    // A fixed-seed linear congruential generator makes the run repeatable. Each value is drawn
    // once and applied to all three fixtures, so they never diverge in input.
    auto next = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 16) % static_cast<std::uint32_t>(n));
    };
    for (int t = 0; t < 3000; ++t) {
        // Now and then a new note, shape or speed; most ticks change nothing but the clock.
        if (t % 37 == 0 || next(10) == 0) {
            const int rows[2] = {next(8), next(8)};
            const std::int16_t tone = static_cast<std::int16_t>(next(25));
            const std::int16_t level = static_cast<std::int16_t>(next(101));
            // FM is switched on only about one time in three, so most stretches run without it.
            const std::int16_t fm = static_cast<std::int16_t>(next(3) == 0 ? next(101) : 0);
            const std::int16_t am = static_cast<std::int16_t>(next(101)), am2 = static_cast<std::int16_t>(next(101));
            for (Fixture* f : {&reusing, &fresh, &held}) {
                f->panel.Optos1.select(rows[0]);
                f->panel.Optos2.select(rows[1]);
                f->voice.tone1 = tone;
                f->voice.level = level;
                f->voice.fmsp = fm;
                f->voice.amsp = am;
                f->voice.amsp2 = am2;
            }
        }
        // About one tick in four lowers the level by 10, never below 0, as a decay tick would.
        if (next(4) == 0) {  // a decay tick
            const std::int16_t level = static_cast<std::int16_t>(std::max(0, reusing.voice.level - 10));
            reusing.voice.level = fresh.voice.level = held.voice.level = level;
        }
        // The clock moves one millisecond per tick: tick 250 reads 0.25.
        reusing.time = fresh.time = held.time = static_cast<float>(t) / 1000.0f;
        fresh.gen.forgetUnmodulated();
        reusing.gen.tick();
        fresh.gen.tick();
        held.gen.tick();
        ASSERT_EQ(held.gen.cycleBytes1(), fresh.gen.cycleBytes1()) << "tick " << t;
        ASSERT_EQ(held.gen.cycleBytes2(), fresh.gen.cycleBytes2()) << "tick " << t;
        ASSERT_EQ(held.gen.peak1(), fresh.gen.peak1()) << "tick " << t;
        ASSERT_EQ(held.gen.peak2(), fresh.gen.peak2()) << "tick " << t;
        for (int box = 0; box < 4; ++box)
            ASSERT_EQ(held.display.plotted[box], fresh.display.plotted[box]) << "tick " << t << ", box " << box;
        ASSERT_EQ(held.voice.amp1, fresh.voice.amp1);
        ASSERT_EQ(held.voice.amp2, fresh.voice.amp2);
        ASSERT_EQ(reusing.gen.cycleBytes1(), fresh.gen.cycleBytes1()) << "tick " << t;
        ASSERT_EQ(reusing.gen.cycleBytes2(), fresh.gen.cycleBytes2()) << "tick " << t;
        ASSERT_EQ(reusing.gen.peak1(), fresh.gen.peak1()) << "tick " << t;
        ASSERT_EQ(reusing.gen.peak2(), fresh.gen.peak2()) << "tick " << t;
    }
    // Only `held` and `fresh` are compared here, for the same writes and meter values in the same
    // order over all 3000 ticks.
    EXPECT_EQ(held.log, fresh.log) << "the same writes and meters in the same order";
}

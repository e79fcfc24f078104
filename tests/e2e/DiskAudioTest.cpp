// What the program plays, recorded by SDL's disk driver: it writes the stream it is
// given, in real time, so the file holds exactly what a sound card would have played.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "AudioWindow.h"
#include "SignalAnalysis.h"

using namespace ks;
using namespace ks::test;

namespace {
constexpr double kRate = 22050;
constexpr int kCycle = 360;
constexpr int kFullScale = 100 * 256;  // level 100, one loop at 8-bit scale

// Each loop as the mixer plays it: signed, at 16-bit scale.
int signedSample(std::uint8_t b) { return (b - 128) * 256; }
}  // namespace

using DiskAudio = AudioWindow;

TEST_F(DiskAudio, SilentUntilAKeyThenItsHarmonicRepeatingEveryCycle) {
    ASSERT_TRUE(start("disk"));
    ASSERT_EQ(sdl->driverName(), "disk");
    synth->panel.slider1[0].setValue(0);  // the key's column: no decay, the note holds
    ASSERT_TRUE(waitForSound(400));
    pressKey(Qt::Key_X);  // tone 3
    ASSERT_TRUE(synth->settle());
    ASSERT_EQ(synth->voice.tone1, 3);
    ASSERT_TRUE(waitForSound(1000));
    closeWindow();

    const auto all = readRawS16(recordingPath());
    ASSERT_GT(all.size(), 0.8 * kRate) << "the disk driver wrote too little";
    const Samples s(all);

    // Before the key: only zeros (every byte of both loops at 128), for about the 400 ms waited.
    const std::size_t onset = firstAbove(s, 0);
    std::printf("disk driver: %zu samples written, note heard from sample %zu\n", s.size(), onset);
    ASSERT_LT(onset, s.size()) << "the key was never heard";
    EXPECT_GT(onset, 0.1 * kRate);
    EXPECT_LT(onset, 1.0 * kRate);

    // The steady middle of the note.
    const std::size_t from = onset + kRate / 5;
    ASSERT_GT(s.size(), from + kRate / 2);
    const Samples steady = s.subspan(from, s.size() - from - kRate / 10);

    EXPECT_NEAR(peakFrequency(steady, kRate, 20, 2000), 3 * 61.25, 0.5);
    EXPECT_NEAR(zeroCrossingPeriod(steady), kCycle / 3.0, 0.1);
    EXPECT_EQ(maxPeriodicDeviation(steady, kCycle), 0) << "the loop must repeat exactly every 360 samples";
    EXPECT_NEAR(toneAmplitude(steady, 3 * 61.25, kRate), kFullScale, 0.02 * kFullScale);
    EXPECT_LT(toneAmplitude(steady, 2 * 61.25, kRate), 0.01 * kFullScale);
    EXPECT_LT(toneAmplitude(steady, 4 * 61.25, kRate), 0.01 * kFullScale);
    // A sine of 120 samples a period holds a value for a few samples at most near its peaks;
    // a dropout or a stuck buffer shows as a long run.
    EXPECT_LT(longestRunOfIdentical(steady), 12u);
}

// With the clock held still, each tick writes the same two cycles, so the file must be
// their sum at 16-bit scale, saturated, each loop at its own position.
TEST_F(DiskAudio, PlaysTheSaturatedSumOfBothLoops) {
    ASSERT_TRUE(start("disk", [] { return 0.5f; }));
    auto& p = synth->panel;
    p.slider1[0].setValue(0);
    p.Slideramsp1[0].setValue(1);  // oscillator 1 times cos 0.5, oscillator 2 times sin 0.5
    p.Sliderw21[0].setValue(1);    // oscillator 2: floor(sin x), -A or 0
    pressKey(Qt::Key_X);
    ASSERT_TRUE(waitForSound(700));
    ASSERT_TRUE(synth->settle());
    const auto c1 = synth->snapshot().cycle1;
    const auto c2 = synth->snapshot().cycle2;
    closeWindow();

    // The cycles really differ and their sum leaves the 16-bit range somewhere.
    ASSERT_NE(std::count(c2.begin(), c2.begin() + kCycle, 128), kCycle);
    int lowest = 0;
    for (int i = 0; i < kCycle; ++i) lowest = std::min(lowest, signedSample(c1[i]) + signedSample(c2[i]));
    ASSERT_LT(lowest, -32768);

    const auto all = readRawS16(recordingPath());
    const Samples s(all);
    const std::size_t onset = firstAbove(s, 0);
    ASSERT_GT(s.size(), onset + kRate / 2);
    const Samples steady = s.subspan(onset + kRate / 5, kRate / 4);

    auto mixed = [&](int p1, int p2, std::size_t j) {
        const int v = signedSample(c1[(p1 + j) % kCycle]) + signedSample(c2[(p2 + j) % kCycle]);
        return std::clamp(v, -32768, 32767);
    };
    auto matches = [&](int p1, int p2) {
        for (std::size_t j = 0; j < steady.size(); ++j)
            if (steady[j] != mixed(p1, p2, j)) return false;
        return true;
    };
    bool found = false;
    // Both loops normally start in the same callback; look at every pair of positions if not.
    for (int p1 = 0; p1 < kCycle && !found; ++p1) found = matches(p1, p1);
    for (int p1 = 0; p1 < kCycle && !found; ++p1)
        for (int p2 = 0; p2 < kCycle && !found; ++p2) found = matches(p1, p2);
    EXPECT_TRUE(found) << "the recording is not the saturated sum of the two cycles";
    EXPECT_EQ(*std::min_element(steady.begin(), steady.end()), -32768);
}

// What a listener hears, recorded by SDL's disk driver (it writes every sample the program
// renders, in real time): every millisecond of every note, and steps on the tempo's grid.
// Oscillator 1 plays shape "2" (floor(sin x): -A or 0) at tone 12, so every millisecond of
// the recording holds samples at exactly -level x 256 and the level in force can be read off.
#include <QPushButton>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>
#include <vector>

#include "AudioWindow.h"
#include "FigureLog.h"
#include "SignalAnalysis.h"

using namespace ks;
using namespace ks::test;

namespace {

constexpr double kSamplesPerMs = SoundEngine::kRate / 1000.0;

// The level in force during each millisecond of the recording; the recording starts at the
// engine's first sample, so its milliseconds start at the engine's boundaries.
std::vector<int> levelsPerMs(Samples s) {
    std::vector<int> levels;
    for (std::int64_t k = 0; SoundEngine::boundarySample(k + 1) <= static_cast<std::int64_t>(s.size()); ++k) {
        const auto a = static_cast<std::size_t>(SoundEngine::boundarySample(k));
        const auto b = static_cast<std::size_t>(SoundEngine::boundarySample(k + 1));
        const int lowest = *std::min_element(s.begin() + static_cast<long>(a), s.begin() + static_cast<long>(b));
        levels.push_back(-lowest / 256);
    }
    return levels;
}

// Milliseconds where a note begins: sound after at least one silent millisecond.
std::vector<std::size_t> onsets(const std::vector<int>& levels) {
    std::vector<std::size_t> at;
    for (std::size_t k = 1; k < levels.size(); ++k)
        if (levels[k] > 0 && levels[k - 1] == 0) at.push_back(k);
    return at;
}

// Every sample is silence or the one level of its millisecond: a recording whose milliseconds
// were not the engine's would mix two levels in one.
bool eachMillisecondHoldsOneLevel(Samples s, const std::vector<int>& levels) {
    for (std::size_t k = 0; k < levels.size(); ++k)
        for (auto i = SoundEngine::boundarySample(static_cast<std::int64_t>(k));
             i < SoundEngine::boundarySample(static_cast<std::int64_t>(k) + 1); ++i)
            if (s[static_cast<std::size_t>(i)] != 0 && s[static_cast<std::size_t>(i)] != -levels[k] * 256) return false;
    return true;
}

class Timeline : public AudioWindow {
protected:
    void startWithShapeTwo() {
        ASSERT_TRUE(start("disk"));
        for (int i = 0; i < kSteps; ++i) synth->panel.Slidertl1[i].setValue(1);
    }
    // What the disk driver wrote, laid on the engine's timeline: sample i is the timeline's
    // sample i. The stream starts later on it when its first open was answered after the
    // timeline had begun (a busy machine), earlier by the silence it gave before taking over,
    // and earlier still by the blocks of silence SDL wrote of its own between opening the
    // device and starting it (a busy machine again: the opening thread held up in between).
    std::vector<std::int16_t> recording() {
        const std::int64_t streamStart = sdl->firstStreamStart();
        closeWindow();
        auto file = readRawS16(recordingPath());
        const std::int64_t beforeStarted = static_cast<std::int64_t>(file.size()) - sdl->framesCalledBack();
        EXPECT_GE(beforeStarted, 0) << "the file holds less than the callbacks gave";
        const std::int64_t start = streamStart - std::max<std::int64_t>(beforeStarted, 0);
        if (start > 0) file.insert(file.begin(), static_cast<std::size_t>(start), std::int16_t{0});
        if (start < 0) file.erase(file.begin(), file.begin() + std::min<std::int64_t>(-start, static_cast<std::int64_t>(file.size())));
        return file;
    }
};

}  // namespace

// Thirty short key notes at decay 10, half of them right after the window's thread was held
// up for 15 ms (which once charged the decay owed from before the note to the note itself):
// each is heard whole, 90 down to 10 over 9 milliseconds, then silence.
TEST_F(Timeline, ThirtyShortKeyNotesAreEachHeardWholeFromTheirFullLevel) {
    startWithShapeTwo();
    pressKey(Qt::Key_M);  // the first note after start-up plays at the start level 100
    runFor(100);
    for (int i = 0; i < 30; ++i) {
        if (i % 2) std::this_thread::sleep_for(std::chrono::milliseconds(15));  // a hold-up, no events
        pressKey(Qt::Key_M);
        runFor(40 + (i * 7) % 23);
    }
    ASSERT_TRUE(waitForSound(200));
    const auto all = recording();
    const Samples s(all);
    const auto levels = levelsPerMs(s);
    ASSERT_TRUE(eachMillisecondHoldsOneLevel(s, levels))
        << "the recording is not on the engine's milliseconds; blocks the timeline rendered while the device "
           "counted as lost: "
        << sdl->blocksRenderedWhileLost();
    const auto notes = onsets(levels);
    ASSERT_EQ(notes.size(), 31u) << "every note heard, and nothing else";
    EXPECT_EQ(levels[notes[0]], 100);
    int whole = 0;
    for (std::size_t n = 1; n < notes.size(); ++n) {
        bool ok = true;
        for (int k = 0; k < 11; ++k) {
            const int expected = std::max(0, 90 - 10 * k);
            if (levels[notes[n] + static_cast<std::size_t>(k)] != expected) ok = false;
            EXPECT_EQ(levels[notes[n] + static_cast<std::size_t>(k)], expected) << "note " << n << " ms " << k;
        }
        whole += ok;
    }
    char line[160];
    std::snprintf(line, sizeof line, "key notes at decay 10: %d of 30 heard whole (90 down to 10, a millisecond each)",
                  whole);
    reportFigure(line);
}

class StepGrid : public Timeline, public ::testing::WithParamInterface<int> {};

// Every step sounds from its own millisecond of the grid; the period is the tempo's, exactly,
// in time of sound.
TEST_P(StepGrid, StepOnsetsFallOnTheTempoGrid) {
    const int tempo = GetParam();
    const int steps = 32;
    startWithShapeTwo();
    auto& p = synth->panel;
    for (int i = 0; i < kSteps; ++i) {
        p.Slidertone[i].setValue(12);
        p.slider1[i].setValue(25);  // a note of 4 ms, then silence until the next step
    }
    p.sltempo.setValue(tempo);
    QTest::mouseClick(form->button("cmdplay"), Qt::LeftButton);
    ASSERT_TRUE(waitForSound((steps + 1) * tempo + 300));
    QTest::mouseClick(form->button("cmdstop"), Qt::LeftButton);
    const auto all = recording();
    const Samples s(all);
    // A step's first millisecond can hold only the silent start of the waveform and its
    // positive half (the loop's phase at the step is anyone's), so a millisecond sounds when
    // any sample in it does, not by its lowest sample.
    std::vector<int> sounding;
    for (std::int64_t k = 0; SoundEngine::boundarySample(k + 1) <= static_cast<std::int64_t>(s.size()); ++k) {
        bool any = false;
        for (auto i = SoundEngine::boundarySample(k); i < SoundEngine::boundarySample(k + 1) && !any; ++i)
            any = s[static_cast<std::size_t>(i)] != 0;
        sounding.push_back(any ? 1 : 0);
    }
    const auto notes = onsets(sounding);
    ASSERT_GE(static_cast<int>(notes.size()), steps + 1);

    // The first sounding sample of each step against the grid laid from the first step.
    std::vector<double> onsetSample;
    for (const std::size_t ms : notes) {
        auto i = static_cast<std::size_t>(SoundEngine::boundarySample(static_cast<std::int64_t>(ms)));
        while (s[i] == 0) ++i;
        onsetSample.push_back(static_cast<double>(i));
    }
    double worstMs = 0;
    for (int n = 0; n <= steps; ++n) {
        EXPECT_EQ(notes[static_cast<std::size_t>(n)] - notes[0], static_cast<std::size_t>(n * tempo)) << "step " << n;
        const double grid = onsetSample[0] + n * tempo * kSamplesPerMs;
        worstMs = std::max(worstMs, std::abs(onsetSample[static_cast<std::size_t>(n)] - grid) / kSamplesPerMs);
    }
    const double periodMs = (onsetSample[static_cast<std::size_t>(steps)] - onsetSample[0]) / steps / kSamplesPerMs;
    char line[200];
    std::snprintf(line, sizeof line,
                  "steps at tempo %d: period %.3f ms over %d steps (%+.3f %%), onsets at most %.2f ms off the grid",
                  tempo, periodMs, steps, (periodMs - tempo) / tempo * 100, worstMs);
    reportFigure(line);
    EXPECT_LE(worstMs, 1.5);
    EXPECT_NEAR(periodMs, tempo, tempo * 0.005);
}

INSTANTIATE_TEST_SUITE_P(Tempi, StepGrid, ::testing::Values(75, 200),
                         [](const auto& info) { return "tempo" + std::to_string(info.param); });

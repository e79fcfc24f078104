// The program's timers measured in the real window: decay ticks per second and the step
// period against the tempo slider. Each prints its figure and keeps it in figures.txt;
// the bounds are loose enough for a busy machine, the figures are what to read.
// KS_DECAY_SECONDS and KS_STEP_PERIOD_STEPS lengthen the runs (bench/*.sh use them).
#include <QPushButton>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "AudioWindow.h"
#include "FigureLog.h"
#include "ui/TimerDriver.h"

using namespace ks;
using namespace ks::test;

namespace {
using Clock = std::chrono::steady_clock;

int envInt(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && std::atoi(v) > 0 ? std::atoi(v) : fallback;
}

double secondsBetween(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }
}  // namespace

using DecayRate = AudioWindow;

TEST_F(DecayRate, ThousandDecayTicksASecondWhileANoteRuns) {
    ASSERT_TRUE(start("dummy"));
    synth->panel.slider1[0].setValue(0);  // decay amount 0: the decay timer runs, the note holds
    pressKey(Qt::Key_X);
    ASSERT_TRUE(synth->panel.Timer2.ticking());
    runFor(200);

    const int seconds = envInt("KS_DECAY_SECONDS", 5);
    const auto* decay = form->decayTimer();
    const std::int64_t ticks0 = decay->ticksApplied();
    const std::uint64_t waveform0 = synth->display.generation();
    const auto t0 = Clock::now();
    runFor(seconds * 1000);
    const double elapsed = secondsBetween(t0, Clock::now());
    const double decayRate = (decay->ticksApplied() - ticks0) / elapsed;
    // Each waveform tick clears the four display boxes once.
    const double waveformRate = (synth->display.generation() - waveform0) / 4.0 / elapsed;

    char line[200];
    std::snprintf(line, sizeof line, "decay ticks per second: %.1f over %.1f s (waveform ticks per second: %.1f)",
                  decayRate, elapsed, waveformRate);
    reportFigure(line);
    EXPECT_NEAR(decayRate, 1000, 30);
    EXPECT_EQ(synth->voice.level, 100) << "decay amount 0 must leave the level alone";
}

struct TempoCase {
    int tempo;
    int steps;  // intervals measured in the suite
};

class StepPeriod : public AudioWindow, public ::testing::WithParamInterface<TempoCase> {
protected:
    std::vector<Clock::time_point> stepTimes;
};

// Every step tick turns exactly one position lamp red: the one of the step to come.
TEST_P(StepPeriod, AveragePeriodFollowsTheTempoSlider) {
    const int tempo = GetParam().tempo;
    const int steps = envInt("KS_STEP_PERIOD_STEPS", GetParam().steps);
    ASSERT_TRUE(start("dummy"));
    auto& p = synth->panel;
    for (auto& lamp : p.Picture4)
        lamp.listen([this](Colour c) {
            if (c == colours::red) stepTimes.push_back(Clock::now());
        });
    p.sltempo.setValue(tempo);
    QTest::mouseClick(form->button("cmdplay"), Qt::LeftButton);

    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (static_cast<int>(stepTimes.size()) > steps) loop.quit();
    });
    poll.start(5);
    QTimer::singleShot((steps + 2) * tempo * 2 + 2000, &loop, &QEventLoop::quit);  // a guard, never the way out
    loop.exec();
    QTest::mouseClick(form->button("cmdstop"), Qt::LeftButton);
    ASSERT_GT(static_cast<int>(stepTimes.size()), steps) << "too few steps";

    const double periodMs = secondsBetween(stepTimes[0], stepTimes[steps]) * 1000 / steps;
    const double errorPercent = (periodMs - tempo) / tempo * 100;
    double shortest = 1e9, longest = 0;
    for (int i = 1; i <= steps; ++i) {
        const double ms = secondsBetween(stepTimes[i - 1], stepTimes[i]) * 1000;
        shortest = std::min(shortest, ms);
        longest = std::max(longest, ms);
    }
    char line[200];
    std::snprintf(line, sizeof line,
                  "step period at tempo %d: %.3f ms averaged over %d steps (%+.3f %%), single steps %.1f to %.1f ms",
                  tempo, periodMs, steps, errorPercent, shortest, longest);
    reportFigure(line);
    EXPECT_NEAR(errorPercent, 0, 2.0);
}

// Tempo 1600 over 32 steps takes 53 s: the suite takes 4, bench/step_period.sh all 32.
INSTANTIATE_TEST_SUITE_P(Tempi, StepPeriod, ::testing::Values(TempoCase{75, 32}, TempoCase{200, 32}, TempoCase{1600, 4}),
                         [](const auto& info) { return "tempo" + std::to_string(info.param.tempo); });

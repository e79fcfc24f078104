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
#include "sound/LevelDecay.h"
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
double msBetween(Clock::time_point a, Clock::time_point b) { return secondsBetween(a, b) * 1000; }

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Watches the event loop with its own 1 ms timer and keeps every gap between its events:
// on a busy machine the whole process is sometimes held up for tens of milliseconds.
class StallWatch {
public:
    StallWatch() {
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const auto now = Clock::now();
            gaps_.push_back(msBetween(last_, now));
            last_ = now;
        });
        timer_.start(1);
    }
    double msBeyond(double limit) const {
        double sum = 0;
        for (const double g : gaps_) sum += std::max(0.0, g - limit);
        return sum;
    }
    double longestMs() const { return gaps_.empty() ? 0 : *std::max_element(gaps_.begin(), gaps_.end()); }

private:
    QTimer timer_;
    Clock::time_point last_ = Clock::now();
    std::vector<double> gaps_;
};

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
    StallWatch stalls;
    const auto t0 = Clock::now();
    runFor(seconds * 1000);
    const double elapsed = secondsBetween(t0, Clock::now());
    const auto applied = static_cast<double>(decay->ticksApplied() - ticks0);
    const double decayRate = applied / elapsed;
    // The decay skips what a hold-up of the whole process beyond its catch-up burst missed.
    const double skippedMs = stalls.msBeyond(static_cast<double>(DecayPacer::kMaxBurst));
    const double correctedRate = applied / (elapsed - skippedMs / 1000);
    // Each waveform tick clears the four display boxes once.
    const double waveformRate = (synth->display.generation() - waveform0) / 4.0 / elapsed;

    char line[240];
    std::snprintf(line, sizeof line,
                  "decay ticks per second: %.1f over %.1f s (%.1f without %.0f ms the process was held up beyond "
                  "the catch-up; longest hold-up %.0f ms); waveform ticks per second: %.1f",
                  decayRate, elapsed, correctedRate, skippedMs, stalls.longestMs(), waveformRate);
    reportFigure(line);
    EXPECT_NEAR(correctedRate, 1000, 30);
    EXPECT_EQ(synth->voice.level, 100) << "decay amount 0 must leave the level alone";
}

struct TempoCase {
    int tempo;
    int steps;  // intervals measured in the suite
};
void PrintTo(const TempoCase& c, std::ostream* os) { *os << "tempo " << c.tempo << ", " << c.steps << " steps"; }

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

    // The figure: first to last step. A busy machine can hold the whole process up past
    // a step now and then, and the clock then resumes from the late step rather than
    // firing a burst; the median single step shows the clock's own period in spite of that.
    const double periodMs = msBetween(stepTimes[0], stepTimes[steps]) / steps;
    const double errorPercent = (periodMs - tempo) / tempo * 100;
    std::vector<double> single;
    for (int i = 1; i <= steps; ++i) single.push_back(msBetween(stepTimes[i - 1], stepTimes[i]));
    const double medianMs = median(single);
    const double medianErrorPercent = (medianMs - tempo) / tempo * 100;
    char line[240];
    std::snprintf(line, sizeof line,
                  "step period at tempo %d: %.3f ms averaged over %d steps (%+.3f %%); median step %.3f ms "
                  "(%+.3f %%); single steps %.1f to %.1f ms",
                  tempo, periodMs, steps, errorPercent, medianMs, medianErrorPercent,
                  *std::min_element(single.begin(), single.end()), *std::max_element(single.begin(), single.end()));
    reportFigure(line);
    EXPECT_NEAR(medianErrorPercent, 0, 1.0);
    EXPECT_NEAR(errorPercent, 0, 10.0);
}

// Tempo 1600 over 32 steps takes 53 s: the suite takes 4, bench/step_period.sh all 32.
INSTANTIATE_TEST_SUITE_P(Tempi, StepPeriod, ::testing::Values(TempoCase{75, 32}, TempoCase{200, 32}, TempoCase{1600, 4}),
                         [](const auto& info) { return "tempo" + std::to_string(info.param.tempo); });

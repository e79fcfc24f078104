// The engine's clocks measured in the real window through the PulseAudio server of
// scripts/test: waveform ticks and decay ticks per second while a note runs. Per second of
// sound both are exactly 1000 (judged); per second of wall time (a figure) they follow
// the device's sample clock, which on a real server is the machine's (SDL's dummy and disk
// drivers sleep whole milliseconds and run some percent fast).
// KS_DECAY_SECONDS lengthens the run (bench/decay_rate.sh uses it).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "AudioWindow.h"
#include "FigureLog.h"

using namespace ks;
using namespace ks::test;

namespace {
using Clock = std::chrono::steady_clock;

int envInt(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && std::atoi(v) > 0 ? std::atoi(v) : fallback;
}
}  // namespace

using TickRate = AudioWindow;

TEST_F(TickRate, ThousandWaveformAndDecayTicksASecond) {
    const char* running = std::getenv("KS_PULSE_SERVER_RUNNING");
    if (!running || std::string(running) != "1")
        GTEST_SKIP() << "no private PulseAudio server (scripts/test starts one and sets KS_PULSE_SERVER_RUNNING=1)";
    ASSERT_TRUE(start("pulseaudio"));
    synth->panel.slider1[0].setValue(0);  // decay amount 0: the decay runs, the note holds
    pressKey(Qt::Key_X);
    ASSERT_TRUE(synth->settle());
    ASSERT_TRUE(synth->panel.Timer2.ticking());
    runFor(200);

    const int seconds = envInt("KS_DECAY_SECONDS", 5);
    ASSERT_TRUE(synth->settle());
    const EngineSnapshot before = synth->snapshot();
    const auto t0 = Clock::now();
    runFor(seconds * 1000);
    ASSERT_TRUE(synth->settle());
    const double elapsed = std::chrono::duration<double>(Clock::now() - t0).count();
    const EngineSnapshot& after = synth->snapshot();
    const double sound = static_cast<double>(after.samples - before.samples) / SoundEngine::kRate;
    const double decayRate = static_cast<double>(after.decayTicks - before.decayTicks) / elapsed;
    const double waveformRate = static_cast<double>(after.waveformTicks - before.waveformTicks) / elapsed;

    char line[240];
    std::snprintf(line, sizeof line,
                  "ticks per second over %.1f s: waveform %.1f, decay %.1f (per second of sound: %.1f and %.1f)",
                  elapsed, waveformRate, decayRate, (after.waveformTicks - before.waveformTicks) / sound,
                  (after.decayTicks - before.decayTicks) / sound);
    reportFigure(line);
    // Judged per second of sound: per second of wall time the figure also holds the server's
    // clock and whatever held the machine up, which is not the engine's.
    const double boundaries = sound * 1000;
    EXPECT_NEAR(static_cast<double>(after.waveformTicks - before.waveformTicks), boundaries, 1.0);
    EXPECT_NEAR(static_cast<double>(after.decayTicks - before.decayTicks), boundaries, 1.0);
    EXPECT_EQ(after.waveformTicks - before.waveformTicks, after.decayTicks - before.decayTicks);
    EXPECT_EQ(synth->voice.level, 100) << "decay amount 0 must leave the level alone";
}

// One waveform tick as the waveform timer runs it: 361 positions, both oscillators, AM
// and FM on, the real clock read at every position, both cycles written into a real
// AudioOutput (on a device that plays nothing), no drawing.
#include <benchmark/benchmark.h>

#include <memory>

#include "panel/OptionGroup.h"
#include "panel/VoiceState.h"
#include "sound/AudioOutput.h"
#include "sound/Clock.h"
#include "sound/OfflineDevice.h"
#include "sound/WaveformGenerator.h"

namespace {

void WaveformTick(benchmark::State& state) {
    ks::VoiceState voice;
    voice.amsp = 30;
    voice.amsp2 = 20;
    voice.fmsp = 40;
    voice.tone1 = 12;
    voice.level = voice.amp1 = voice.amp2 = 100;
    ks::OptionGroup shape1{8, 0}, shape2{8, 0};
    shape1.select(static_cast<int>(state.range(0)));
    shape2.select(static_cast<int>(state.range(1)));

    ks::AudioOutput output(std::make_unique<ks::OfflineDevice>());
    if (!output.InitAudio(0)) {
        state.SkipWithError("no audio output");
        return;
    }
    output.Play(0);
    output.Play(1);
    // range(2): 0 reads the clock at every position (as a tick on the window's timer did), 1 the
    // tick's own moment on the sound timeline, a millisecond further each tick (as the engine does).
    float tickTime = 0;
    const bool timeline = state.range(2) == 1;
    ks::WaveformGenerator generator(voice, shape1, shape2,
                                    timeline ? ks::ClockFunction([&] { return tickTime; }) : ks::ClockFunction(&ks::ClockSeconds));
    generator.setOutput(&output);
    generator.setClockHeldThroughTick(timeline);
    // FM sweeps the harmonic from -12 to 12 over about 0.3 s: let every harmonic be met once.
    for (int i = 0; i < 2000; ++i) {
        tickTime += 0.001f;
        generator.tick();
    }

    for (auto _ : state) {
        tickTime += 0.001f;
        generator.tick();
        benchmark::DoNotOptimize(generator.cycleBytes1().data());
        benchmark::DoNotOptimize(generator.cycleBytes2().data());
    }
}

}  // namespace

// Shape rows of oscillators 1 and 2: the usual pair, then the noise row with row 2.
BENCHMARK(WaveformTick)
    ->ArgNames({"shape1", "shape2", "timeline"})
    ->Args({0, 4, 0})
    ->Args({5, 2, 0})
    ->Args({0, 4, 1})
    ->Args({5, 2, 1})
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);

BENCHMARK_MAIN();

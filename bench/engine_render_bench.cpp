// The sound engine rendering offline, as the audio thread runs it live: millisecond
// boundaries with their ticks, steps at the tempo, and every sample mixed. A pattern of 32
// steps at tempo 200 that keeps both oscillators busy: tones 1..24, AM, AM2 and FM on, every
// shape pair. Reports the time per second of sound and the ratio to real time.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/Synth.h"
#include "sound/AudioDevice.h"

namespace {

// A device that plays nothing and lets the caller render.
class OfflineDevice : public ks::AudioDevice {
public:
    bool open(ks::AudioSource*) override { return true; }
    bool createBuffer(int, ks::LoopBuffer*) override { return true; }
    void releaseBuffer(int) override {}
    void close() override {}
};

void BusyPattern(ks::Synth& synth) {
    auto& p = synth.panel;
    for (int i = 0; i < ks::kSteps; ++i) {
        p.Slidertone[i].setValue(1 + i % 24);
        p.Slidertl1[i].setValue(i % 8);
        p.Sliderw21[i].setValue((i / 8) % 8);
        p.Slideramsp1[i].setValue(30 + i);
        p.Slideramsp21[i].setValue(20 + i);
        p.Sliderfm1[i].setValue(i % 3 == 0 ? 0 : 40);
        p.slider1[i].setValue(i % 4);
    }
    p.sltempo.setValue(200);
}

void EngineRender(benchmark::State& state) {
    ks::Synth synth(std::make_unique<OfflineDevice>());
    if (!synth.InitAudio(0)) {
        state.SkipWithError("no output");
        return;
    }
    synth.startPlayback();
    synth.applyStartValues();
    BusyPattern(synth);
    synth.play();
    synth.settle();
    const int seconds = static_cast<int>(state.range(0));
    std::vector<std::int16_t> block(512);
    for (auto _ : state) {
        for (int left = seconds * ks::SoundEngine::kRate; left > 0; left -= static_cast<int>(block.size()))
            synth.engine().render(block.data(), std::min(left, static_cast<int>(block.size())));
        benchmark::DoNotOptimize(block.data());
    }
    state.counters["x_real_time"] = benchmark::Counter(static_cast<double>(seconds) * state.iterations(),
                                                       benchmark::Counter::kIsRate);
    state.counters["us_per_tick"] = benchmark::Counter(static_cast<double>(seconds) * 1000 * state.iterations(),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

// 25.6 s: 4 passes of 32 steps at tempo 200.
BENCHMARK(EngineRender)->Arg(26)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

BENCHMARK_MAIN();

// The sound engine rendering offline, as the audio thread runs it live and as Export Audio…
// and --render run it: millisecond boundaries with their ticks, steps at the tempo, and every
// sample mixed. A pattern of 32 steps at tempo 200 that keeps both oscillators busy: tones
// 1..24, AM, AM2 and FM on, every shape pair; 4 passes are 25.6 s of sound. Reports the time
// per millisecond of sound (one tick) and the ratio to real time.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/Synth.h"
#include "render/PatternRender.h"
#include "render/RenderCommand.h"
#include "sound/OfflineDevice.h"

namespace {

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
    ks::Synth synth(std::make_unique<ks::OfflineDevice>());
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

// The render of Export Audio… and --render: 4 passes of the busy pattern, from step 0.
void PatternRenderFourPasses(benchmark::State& state) {
    ks::PanelValues v = ks::startUpValues();
    for (int i = 0; i < ks::kSteps; ++i) {
        v.steps[0][i] = 1 + i % 24;
        v.steps[1][i] = i % 8;
        v.steps[2][i] = (i / 8) % 8;
        v.steps[3][i] = 30 + i;
        v.steps[4][i] = 20 + i;
        v.steps[5][i] = i % 3 == 0 ? 0 : 40;
        v.steps[7][i] = i % 4;
    }
    std::vector<std::int16_t> block(8192);
    std::int64_t frames = 0;
    for (auto _ : state) {
        ks::PatternRender render(v);
        frames = render.framesFor(ks::RenderLength{4, 0});
        for (std::int64_t left = frames; left > 0; left -= static_cast<std::int64_t>(block.size()))
            render.render(block.data(), static_cast<int>(std::min<std::int64_t>(left, static_cast<std::int64_t>(block.size()))));
        benchmark::DoNotOptimize(block.data());
    }
    const double seconds = static_cast<double>(frames) / ks::SoundEngine::kRate;
    state.counters["sound_s"] = seconds;
    state.counters["x_real_time"] = benchmark::Counter(seconds * static_cast<double>(state.iterations()),
                                                       benchmark::Counter::kIsRate);
}

}  // namespace

// 25.6 s: 4 passes of 32 steps at tempo 200.
BENCHMARK(EngineRender)->Arg(26)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(PatternRenderFourPasses)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

BENCHMARK_MAIN();

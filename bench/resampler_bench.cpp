// The resampling libraries (libsamplerate, and libsoxr at three qualities) on the engine's signal, from 22050 Hz to a JACK server's 48000
// Hz, fed as the JACK device feeds them (chunks of 32 input frames): the cost of one cycle of
// 128 output frames, the fixed delay in output frames, and the quality as the error against the
// exact signal at the output rate, in dB below the signal:
//   - tones: 500 Hz, 3 kHz and 7.5 kHz together (the fundamentals and low harmonics the
//     synthesizer plays);
//   - top: a 9.5 kHz tone, where the engine's square and saw waves still have harmonics and a
//     converter's transition band starts to cut.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <iterator>
#include <vector>

#include "sound/Resampler.h"

namespace {

constexpr double kIn = 22050, kOut = 48000;
constexpr int kChunk = 32;

double tone(double t, const std::vector<double>& hz) {
    double v = 0;
    for (double f : hz) v += std::sin(2 * std::numbers::pi * f * t);
    return 0.9 * v / static_cast<double>(hz.size());
}

// Error of the converted signal against the exact one, in dB, away from the start.
double errorDb(ks::Resampler::Library library, const std::vector<double>& hz) {
    ks::Resampler r(kIn, kOut, kChunk, library);
    std::vector<float> in(kChunk), out(static_cast<std::size_t>(r.maxOutput()));
    std::vector<float> all;
    const int chunks = 3000;
    for (int c = 0; c < chunks; ++c) {
        for (int i = 0; i < kChunk; ++i) in[i] = static_cast<float>(tone((c * kChunk + i) / kIn, hz));
        const int n = r.process(in.data(), kChunk, out.data());
        all.insert(all.end(), out.begin(), out.begin() + n);
    }
    double signal = 0, error = 0;
    for (std::size_t j = 20000; j + 2000 < all.size(); ++j) {
        const double exact = tone((static_cast<double>(j) - r.delayFrames()) / kOut, hz);
        signal += exact * exact;
        error += (all[j] - exact) * (all[j] - exact);
    }
    return 10 * std::log10(error / signal);
}

void Resample(benchmark::State& state) {
    const auto library = static_cast<ks::Resampler::Library>(state.range(0));
    ks::Resampler r(kIn, kOut, kChunk, library);
    std::vector<float> in(kChunk), out(static_cast<std::size_t>(r.maxOutput()));
    for (int i = 0; i < kChunk; ++i) in[i] = static_cast<float>(tone(i / kIn, {500, 3000, 7500}));
    std::int64_t frames = 0;
    for (auto _ : state) {
        // One JACK cycle of 128 frames at 48 kHz: 58.8 input frames on average.
        int made = 0;
        while (made < 128) made += r.process(in.data(), kChunk, out.data());
        frames += made;
        benchmark::DoNotOptimize(out.data());
    }
    state.SetLabel(ks::Resampler::name(library));
    state.counters["s_per_out_frame"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["delay_frames"] = r.delayFrames();
    state.counters["tones_dB"] = errorDb(library, {500, 3000, 7500});
    state.counters["top_dB"] = errorDb(library, {9500});
}
BENCHMARK(Resample)->DenseRange(0, static_cast<int>(std::size(ks::Resampler::kLibraries)) - 1);

}  // namespace

BENCHMARK_MAIN();

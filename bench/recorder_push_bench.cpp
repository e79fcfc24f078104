// What recording costs the audio thread: one device block (128 frames) handed to the recorder
// while its writer thread writes to a file. Reports the mean time per block and the longest
// single push seen, against the 5.8 ms the block lasts.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <time.h>
#include <unistd.h>

#include "render/Recorder.h"

namespace {

std::int64_t threadCpuNs() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

void RecorderPush(benchmark::State& state) {
    const std::string path = "/tmp/ks-recorder-bench-" + std::to_string(::getpid()) + ".wav";
    // Room for everything the benchmark pushes: what is measured is the push, not a full queue.
    ks::Recorder::Options options;
    options.queueBlocks = 1 << 16;
    std::string error;
    auto recorder = ks::Recorder::start(path, error, options);
    if (!recorder) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::vector<std::int16_t> block(128);
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::int16_t>(i * 97);
    // The wall clock counts the times the thread was put aside on a busy machine too; the
    // thread's own clock counts only its work (page faults included).
    std::int64_t longestNs = 0, longestCpuNs = 0, pushed = 0, over100us = 0;
    for (auto _ : state) {
        const std::int64_t cpu0 = threadCpuNs();
        const auto t0 = std::chrono::steady_clock::now();
        recorder->push(block.data(), static_cast<int>(block.size()));
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - t0).count();
        longestCpuNs = std::max(longestCpuNs, threadCpuNs() - cpu0);
        longestNs = std::max<std::int64_t>(longestNs, ns);
        over100us += ns > 100000;
        if (++pushed % 256 == 0 && recorder->stoppedByItself()) {
            state.SkipWithError("the queue overflowed");
            break;
        }
    }
    state.counters["longest_push_us"] = static_cast<double>(longestNs) / 1000.0;
    state.counters["longest_push_cpu_us"] = static_cast<double>(longestCpuNs) / 1000.0;
    state.counters["pushes_over_100us"] = static_cast<double>(over100us);
    state.counters["block_us"] = 128.0 / 22050.0 * 1e6;
    state.SetItemsProcessed(state.iterations() * 128);
    recorder->finish(error);
    std::remove(path.c_str());
}
BENCHMARK(RecorderPush)->Iterations(200000)->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();

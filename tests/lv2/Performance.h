#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "LilvHost.h"

namespace ks::test {

inline constexpr const char* kInstrumentUri = "urn:kreidon:synth3";
inline constexpr const char* kPatternFileUri = "urn:kreidon:synth3#patternFile";
inline constexpr const char* kDocumentUri = "urn:kreidon:synth3#document";

// One world for a test program: lilv reads the bundles once.
inline const Lv2World& lv2World() {
    static Lv2World world;
    return world;
}

// The seed of a run's random performance: KS_LV2_SEED, or a fixed one; printed so that a
// failure can be played again.
inline std::uint32_t performanceSeed(std::uint32_t fixed) {
    const char* s = std::getenv("KS_LV2_SEED");
    const std::uint32_t seed = s ? static_cast<std::uint32_t>(std::strtoul(s, nullptr, 10)) : fixed;
    std::printf("random input: KS_LV2_SEED=%u\n", seed);
    return seed;
}

// Events at frames of the whole stream, played through a host in blocks of the given sizes
// (each block holds the events that fall in it, at their frames within it).
struct Performance {
    struct Timed {
        std::int64_t frame;
        HostEvent event;
    };
    std::vector<Timed> events;

    void add(std::int64_t frame, HostEvent e) { events.push_back({frame, std::move(e)}); }
    void sort() {
        std::stable_sort(events.begin(), events.end(), [](const Timed& a, const Timed& b) { return a.frame < b.frame; });
    }
    // Plays `total` frames; `blockStart(start, frames)` is called before each block.
    template <typename BeforeBlock>
    void play(PluginHost& host, std::int64_t total, const std::vector<std::uint32_t>& blockSizes, BeforeBlock before) {
        sort();
        std::size_t next = 0, size = 0;
        for (std::int64_t at = 0; at < total;) {
            const auto frames = static_cast<std::uint32_t>(std::min<std::int64_t>(blockSizes[size++ % blockSizes.size()], total - at));
            std::vector<HostEvent> block;
            for (; next < events.size() && events[next].frame < at + frames; ++next) {
                HostEvent e = events[next].event;
                e.frame = static_cast<std::uint32_t>(events[next].frame - at);
                block.push_back(std::move(e));
            }
            before(at, frames);
            host.run(frames, block);
            at += frames;
        }
    }
    void play(PluginHost& host, std::int64_t total, const std::vector<std::uint32_t>& blockSizes) {
        play(host, total, blockSizes, [](std::int64_t, std::uint32_t) {});
    }
};

// Block sizes as hosts use them: powers of two, odd sizes, single frames, up to `largest`.
inline std::vector<std::uint32_t> randomBlockSizes(std::mt19937& random, std::uint32_t largest, int count = 200) {
    std::vector<std::uint32_t> sizes;
    std::uniform_int_distribution<std::uint32_t> any(1, largest);
    for (int i = 0; i < count; ++i) {
        switch (i % 4) {
            case 0: sizes.push_back(std::min<std::uint32_t>(largest, 64u << (random() % 6))); break;
            case 1: sizes.push_back(any(random)); break;
            case 2: sizes.push_back(1 + random() % 7); break;
            default: sizes.push_back(any(random)); break;
        }
    }
    return sizes;
}

}  // namespace ks::test

#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "OfflineReference.h"
#include "Performance.h"

namespace ks::test {

// What the host sends at a frame, and what the engine must take at that frame's sample.
struct Scenario {
    Performance performance;
    struct Expected {
        double frame;  // a fraction of a frame for a step on the host's beat grid
        std::vector<EngineEvent> engine;
    };
    std::vector<Expected> expected;
    std::vector<std::int64_t> blockStarts;

    void add(std::int64_t frame, HostEvent host, std::vector<EngineEvent> engine = {}) {
        performance.add(frame, std::move(host));
        if (!engine.empty()) expected.push_back({static_cast<double>(frame), std::move(engine)});
    }
    // What the engine must take where no event of the host's is (steps on the beat grid).
    void expect(double frame, std::vector<EngineEvent> engine) { expected.push_back({frame, std::move(engine)}); }
    // `before(start, frames)` runs before each block (to move the host's ports).
    template <typename BeforeBlock>
    void play(PluginHost& host, std::int64_t total, const std::vector<std::uint32_t>& sizes, BeforeBlock before) {
        performance.play(host, total, sizes, [this, &before](std::int64_t start, std::uint32_t frames) {
            blockStarts.push_back(start);
            before(start, frames);
        });
    }
    void play(PluginHost& host, std::int64_t total, const std::vector<std::uint32_t>& sizes) {
        play(host, total, sizes, [](std::int64_t, std::uint32_t) {});
    }
    // Where the instrument says a frame is heard on the engine's timeline: frame / ratio + lead
    // from the start of its block (the resampled stream's sourceFrameFor), the frame itself at
    // the engine's own rate.
    double sampleOf(double frame, double ratio, double lead) const {
        if (ratio == 1.0) return frame;
        const auto block = std::upper_bound(blockStarts.begin(), blockStarts.end(), static_cast<std::int64_t>(std::floor(frame))) - 1;
        return static_cast<double>(*block) / ratio + lead + (frame - static_cast<double>(*block)) * (1.0 / ratio);
    }
    void postInto(OfflineReference& ref, double ratio = 1.0, double lead = 0) const {
        auto sorted = expected;
        std::stable_sort(sorted.begin(), sorted.end(), [](const Expected& a, const Expected& b) { return a.frame < b.frame; });
        for (const Expected& e : sorted)
            for (const EngineEvent& ev : e.engine) ref.at(sampleOf(e.frame, ratio, lead), ev);
    }
};

inline constexpr int kBaseNote = 60;  // the app's default: notes 60..71 play tones 1..12

inline EngineEvent of(EngineEventKind kind, int value = 0) { return EngineEvent::of(kind, value); }

// A random performance of MIDI: notes in and around the octave played, note-offs, messages the
// instrument has no use for (controllers, pitch bend, system exclusive, active sensing, clock
// while it is not followed) and Start, Continue and Stop: a note plays as the key of its tone,
// Start as "play", Continue resumes, Stop as "stop".
inline void addMidi(Scenario& s, std::mt19937& random, std::int64_t from, std::int64_t total, int notes) {
    std::uniform_int_distribution<std::int64_t> frame(from, total - 1);
    for (int i = 0; i < notes; ++i) {
        const int note = kBaseNote - 4 + static_cast<int>(random() % 20);
        const int tone = note - kBaseNote + 1;
        std::vector<EngineEvent> engine;
        if (tone >= 1 && tone <= 12) engine.push_back(of(EngineEventKind::Note, tone));
        s.add(frame(random), HostEvent::note(0, note, true, 1 + static_cast<int>(random() % 127)), engine);
        s.add(frame(random), HostEvent::note(0, note, false));
    }
    for (int i = 0; i < notes / 4; ++i) {
        const std::int64_t at = frame(random);
        switch (i % 6) {
            case 0: s.add(at, HostEvent::bytes(0, {0xB0, 7, 100})); break;
            case 1: s.add(at, HostEvent::bytes(0, {0xE0, 0, 64})); break;
            case 2: s.add(at, HostEvent::bytes(0, {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7})); break;
            case 3: s.add(at, HostEvent::bytes(0, {0xFE})); break;
            case 4: s.add(at, HostEvent::bytes(0, {0xF8})); break;
            default: s.add(at, HostEvent::bytes(0, {0x90, static_cast<std::uint8_t>(kBaseNote + 3), 0})); break;  // a note-off
        }
    }
    s.add(frame(random), HostEvent::bytes(0, {0xFA}), {of(EngineEventKind::Play)});
    s.add(frame(random), HostEvent::bytes(0, {0xFC}), {of(EngineEventKind::Stop)});
    s.add(frame(random), HostEvent::bytes(0, {0xFB}), {of(EngineEventKind::Resume)});
}

// Index of the first frame where two signals differ, or -1.
template <typename A, typename B, typename Same>
std::int64_t firstDifference(const A& a, const B& b, std::size_t n, Same same) {
    for (std::size_t i = 0; i < n; ++i)
        if (!same(a[i], b[i])) return static_cast<std::int64_t>(i);
    return -1;
}


// The instrument's output against the reference, sample for sample at 22050 Hz.
inline std::int64_t firstDifferenceFromEngine(const std::vector<float>& heard, const std::vector<std::int16_t>& engine) {
    return firstDifference(heard, engine, std::min(heard.size(), engine.size()),
                           [](float h, std::int16_t e) { return h * 32768.0f == static_cast<float>(e); });
}

}  // namespace ks::test

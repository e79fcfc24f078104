// Reading and mapping MIDI runs on input threads (JACK's process callback among them),
// where allocating is not allowed: whatever arrives, the reader and the mapper allocate
// nothing.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "midi/MidiByteParser.h"
#include "midi/MidiMapper.h"

namespace {
std::atomic<long> allocations{0};
}  // namespace

void* operator new(std::size_t n) {
    ++allocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

using namespace ks;

namespace {
struct CountingSink : PerformanceSink {
    long calls = 0;
    void noteOn(int, std::int64_t) override { ++calls; }
    void noteOff(std::int64_t) override { ++calls; }
    void start(std::int64_t) override { ++calls; }
    void resume(std::int64_t) override { ++calls; }
    void stop(std::int64_t) override { ++calls; }
    void followTempo(int, std::int64_t) override { ++calls; }
};
}  // namespace

TEST(NoAllocation, AMillionBytesOfEverythingReadAndMapped) {
    CountingSink sink;
    MidiSettings settings;
    settings.followClock = true;
    MidiMapper mapper(sink, settings);
    MidiByteParser parser;
    std::uint32_t seed = 7;
    const long before = allocations;
    std::int64_t t = 0;
    for (int i = 0; i < 1'000'000; ++i) {
        seed = seed * 1664525u + 1013904223u;
        // Random bytes, with clock and notes of the octave made frequent.
        std::uint8_t b = static_cast<std::uint8_t>(seed >> 24);
        if ((seed & 0xF) == 0) b = 0xF8;
        if ((seed & 0xF) == 1) b = 0x90;
        if ((seed & 0xF) == 2) b = static_cast<std::uint8_t>(60 + (seed >> 8) % 12);
        t += 100'000 + (seed >> 12) % 1'000'000;
        MidiEvent e;
        if (parser.feed(b, t, e)) mapper.handle(e);
    }
    EXPECT_EQ(allocations - before, 0);
    EXPECT_GT(sink.calls, 1000) << "the bytes must have reached the sink";
}

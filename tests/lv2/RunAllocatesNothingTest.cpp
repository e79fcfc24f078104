// A host's audio thread must never wait for the system: the instrument's run() (and the
// worker's answers, which a host hands back on that thread) allocate nothing, whatever the
// control input carries. Every allocation in the process, by operator new or by malloc and its
// kin, is counted while the host is inside them. (Left out of the sanitizer build, whose own
// allocator stands in for malloc.)
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "Performance.h"
#include "TestDocuments.h"

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define KS_COUNTING_ALLOCATOR 1
namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
std::atomic<bool> trapping{false};
void note() {
    if (counting.load(std::memory_order_relaxed)) {
        allocations.fetch_add(1, std::memory_order_relaxed);
        if (trapping.load(std::memory_order_relaxed)) __builtin_trap();  // KS_TRAP_ON_ALLOCATION: stop there in a debugger
    }
}
}  // namespace

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);

void* malloc(std::size_t n) {
    note();
    return __libc_malloc(n);
}
void* calloc(std::size_t n, std::size_t size) {
    note();
    return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t n) {
    note();
    return __libc_realloc(p, n);
}
void* aligned_alloc(std::size_t alignment, std::size_t n) {
    note();
    return __libc_memalign(alignment, n);
}
void* memalign(std::size_t alignment, std::size_t n) {
    note();
    return __libc_memalign(alignment, n);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t n) {
    note();
    *out = __libc_memalign(alignment, n);
    return *out ? 0 : ENOMEM;
}
void free(void* p) { __libc_free(p); }
}

void* operator new(std::size_t n) {
    note();
    if (void* p = __libc_malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    note();
    return __libc_malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { __libc_free(p); }
void operator delete[](void* p) noexcept { __libc_free(p); }
void operator delete(void* p, std::size_t) noexcept { __libc_free(p); }
void operator delete[](void* p, std::size_t) noexcept { __libc_free(p); }
#endif

using namespace ks::test;

namespace {

#ifdef KS_COUNTING_ALLOCATOR
void bracket(bool entering) { counting.store(entering, std::memory_order_relaxed); }
#endif

// Everything the control input can carry, and every control moving, over a few seconds:
// pattern files loaded (the worker's answer is taken on the audio thread) and refused.
void playEverything(PluginHost& host, const std::string& pattern) {
    const std::uint32_t block = 256;
    std::vector<HostEvent> events;
    for (int b = 0; b < 600; ++b) {
        events.clear();
        const std::uint32_t f = static_cast<std::uint32_t>(b * 37) % block;
        events.push_back(HostEvent::note(f, 60 + b % 14, b % 3 != 0));
        events.push_back(HostEvent::bytes(f, {0xF8}));  // clock, followed below
        if (b % 50 == 0) events.push_back(HostEvent::bytes(f, {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}));
        if (b % 97 == 0) events.push_back(HostEvent::bytes(f, {0xFA}));
        if (b % 131 == 0) events.push_back(HostEvent::bytes(f, {0xFC}));
        switch (b % 60) {
            case 1: events.push_back(HostEvent::transport(f, 1, 0.0, 120.0)); break;
            case 20: events.push_back(HostEvent::transport(f, 1, 31.25, 97.0)); break;  // a relocation and a tempo
            case 40: events.push_back(HostEvent::transport(f, 0, std::nullopt, std::nullopt)); break;
            case 45: events.push_back(HostEvent::get(f)); break;
            case 50: events.push_back(HostEvent::patternFile(f, b % 120 == 50 ? pattern : "/nonexistent.ksynth")); break;
            default: break;
        }
        if (b % 120 == 0) host.setControl("follow_host_tempo", static_cast<float>((b / 120) % 2));
        if (b % 70 == 0) host.setControl("follow_midi_clock", static_cast<float>((b / 70) % 2));
        if (b % 30 == 0) host.setControl("tempoMs", static_cast<float>(10 + b % 400));
        if (b % 45 == 0) host.setControl("length", static_cast<float>(1 + b % 32));
        host.run(block, events);
    }
}

}  // namespace

TEST(InstrumentRun, AllocatesNothing) {
#ifndef KS_COUNTING_ALLOCATOR
    GTEST_SKIP() << "the sanitizer's allocator stands in for malloc here";
#else
    // The counter counts: an allocation inside the bracket is seen.
    bracket(true);
    delete new int(3);
    void* p = std::malloc(10);
    bracket(false);
    std::free(p);
    ASSERT_EQ(allocations.load(), 2);
    allocations = 0;
    trapping = std::getenv("KS_TRAP_ON_ALLOCATION") != nullptr;

    // A busy pattern, to be loaded now and then.
    char folder[] = "/tmp/ks-lv2-alloc.XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string pattern = std::string(folder) + "/busy.ksynth";
    std::ofstream(pattern, std::ios::binary) << encodeDocumentBytes(busyDocument());
    for (const double rate : {22050.0, 48000.0, 44100.0}) {
        PluginHost host(lv2World(), kInstrumentUri, rate, 256);
        ASSERT_TRUE(host.ok());
        host.run(16);  // the host's own first-use work (its URIDs) before counting
        host.audioThreadBracket = &bracket;
        playEverything(host, pattern);
        host.audioThreadBracket = nullptr;
        EXPECT_EQ(allocations.load(), 0) << rate << " Hz";
        allocations = 0;
        // The performance was played: sound came out, files were read.
        EXPECT_TRUE(std::any_of(host.heard().begin(), host.heard().end(), [](float v) { return v != 0; })) << rate;
        EXPECT_GE(host.workDone(), 10);
    }
    std::remove(pattern.c_str());
    rmdir(folder);
#endif
}

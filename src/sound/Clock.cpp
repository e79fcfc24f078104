#include "sound/Clock.h"

#include <chrono>
#include <cstdint>
#include <fstream>
#include <string>

#if defined(__x86_64__)
#include <cpuid.h>
#include <x86intrin.h>
#define KS_CLOCK_TSC 1
#endif

namespace ks {
namespace {

using Steady = std::chrono::steady_clock;
const auto kProgramStart = Steady::now();

double steadySeconds() { return std::chrono::duration<double>(Steady::now() - kProgramStart).count(); }

#ifdef KS_CLOCK_TSC
// The waveform tick reads the clock at each of its 361 positions. clock_gettime costs
// about 20 ns and fences the instruction stream, so every position waits for the one
// before it; the processor's time-stamp counter costs half that and fences nothing.
// It is used only where it runs at one rate on every core and the kernel's own clock
// trusts it; its rate is measured against the steady clock over the first 100 ms.
bool tscTrusted() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(0x80000007, &a, &b, &c, &d) || !(d & (1u << 8))) return false;  // invariant counter
    std::ifstream source("/sys/devices/system/clocksource/clocksource0/current_clocksource");
    std::string name;
    source >> name;
    return name == "tsc";
}

class CounterClock {
public:
    double seconds() {
        if (rate_ > 0) {
            const auto ticks = static_cast<std::int64_t>(__rdtsc() - anchorTicks_);
            if (ticks >= 0) return anchorSeconds_ + static_cast<double>(ticks) * rate_;
            rate_ = 0;  // the counter went back (a resume that reset it): measure it again
            haveBase_ = false;
        }
        return calibrating();
    }

private:
    static constexpr double kCalibrationSeconds = 0.1;
    static constexpr double kTightPair = 2e-6;  // a pair read further apart than this was interrupted

    // The steady clock and the counter read at (nearly) the same instant.
    static bool pair(double& s, std::uint64_t& ticks) {
        const double before = steadySeconds();
        ticks = __rdtsc();
        const double after = steadySeconds();
        s = (before + after) / 2;
        return after - before < kTightPair;
    }

    double calibrating() {
        double s = 0;
        std::uint64_t ticks = 0;
        const bool tight = pair(s, ticks);
        if (!tight) return s;
        if (!haveBase_) {
            baseSeconds_ = s;
            baseTicks_ = ticks;
            haveBase_ = true;
            return s;
        }
        if (s - baseSeconds_ < kCalibrationSeconds || ticks <= baseTicks_) return s;
        rate_ = (s - baseSeconds_) / static_cast<double>(ticks - baseTicks_);
        anchorSeconds_ = s;
        anchorTicks_ = ticks;
        return s;
    }

    bool haveBase_ = false;
    double baseSeconds_ = 0;
    std::uint64_t baseTicks_ = 0;
    double rate_ = 0;  // seconds per tick; 0 while not measured
    double anchorSeconds_ = 0;
    std::uint64_t anchorTicks_ = 0;
};
#endif

double programSeconds() {
#ifdef KS_CLOCK_TSC
    static const bool trusted = tscTrusted();
    if (trusted) {
        thread_local CounterClock counter;
        return counter.seconds();
    }
#endif
    return steadySeconds();
}

}  // namespace

float ClockSeconds() {
    // Never backwards, even where a new rate or a resumed counter meets the old one.
    thread_local double last = 0;
    double seconds = programSeconds();
    if (seconds < last) seconds = last;
    last = seconds;
    return static_cast<float>(seconds);
}

}  // namespace ks

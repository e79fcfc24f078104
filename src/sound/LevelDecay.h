#pragma once
#include <cstdint>

#include "panel/VoiceState.h"

namespace ks {

// One decay tick: level falls by damount and stops at 0.
inline void DecayTick(VoiceState& v) {
    if (v.level < v.damount) v.level = v.damount;
    v.level = static_cast<std::int16_t>(v.level - v.damount);
}

// Turns irregular timer events into one decay tick per elapsed millisecond, so the
// decay runs at 1000 ticks a second even when the timer fires less often.
class DecayPacer {
public:
    // The machine may hold the whole process for 100 ms and more: those ticks are caught
    // up. After a longer stall (suspend, debugger) the decay resumes rather than bursts.
    static constexpr std::int64_t kMaxBurst = 250;

    void start(std::int64_t nowMs) { origin_ = nowMs; applied_ = 0; }
    // How many ticks are due at `nowMs`; they count as applied.
    std::int64_t due(std::int64_t nowMs);

private:
    std::int64_t origin_ = 0;
    std::int64_t applied_ = 0;
};

}  // namespace ks

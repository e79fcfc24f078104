#include "sound/LevelDecay.h"

namespace ks {

std::int64_t DecayPacer::due(std::int64_t nowMs) {
    std::int64_t n = (nowMs - origin_) - applied_;
    if (n <= 0) return 0;
    if (n > kMaxBurst) {
        // A long stall (suspend, debugger): resume from now instead of a burst.
        applied_ += n - kMaxBurst;
        n = kMaxBurst;
    }
    applied_ += n;
    return n;
}

}  // namespace ks

/*
 * Keeps a smoothed line from wall time to sample: each reading moves the origin by a fraction of
 * its error, and sampleAt reads the line.
 */
#include "engine/TimelineClock.h"

#include <cmath>

namespace ks {

void TimelineClock::blockStarts(std::int64_t nowNs, std::int64_t sample) {
    const double predicted = originNs_ + static_cast<double>(sample - originSample_) * nsPerSample_;
    const double error = static_cast<double>(nowNs) - predicted;
    // The first reading, or one over 50 ms off, sets the origin outright.
    if (!locked_ || std::abs(error) > kBreakNs) {
        originNs_ = static_cast<double>(nowNs);
        locked_ = true;
    } else {
        originNs_ = predicted + kGain * error;
    }
    originSample_ = sample;
}

std::int64_t TimelineClock::sampleAt(std::int64_t ns) const {
    return originSample_ + static_cast<std::int64_t>(std::floor((static_cast<double>(ns) - originNs_) / nsPerSample_));
}

}  // namespace ks

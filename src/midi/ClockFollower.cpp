#include "midi/ClockFollower.h"

#include <cmath>

namespace ks {
namespace {
constexpr double kNsPerMs = 1e6;
// Pulses further apart than two pulses of the slowest step mean the clock stopped.
constexpr std::int64_t kGapNs = static_cast<std::int64_t>(2.0 * ClockFollower::kMaxPeriodMs / ClockFollower::kPulsesPerStep * kNsPerMs);
}  // namespace

void ClockFollower::restart() {
    count_ = 0;
    first_ = 0;
    sinceReport_ = 0;
}

void ClockFollower::keepNewest(int n) {
    if (n >= count_) return;
    first_ = (first_ + count_ - n) % kWindow;
    count_ = n;
}

double ClockFollower::fittedPulseMs() const {
    // Least-squares slope of arrival time against pulse number.
    const double n = count_;
    const double meanX = (n - 1) / 2;
    const std::int64_t origin = at(0);
    double meanY = 0;
    for (int i = 0; i < count_; ++i) meanY += static_cast<double>(at(i) - origin);
    meanY /= n;
    double sxy = 0, sxx = 0;
    for (int i = 0; i < count_; ++i) {
        const double dx = i - meanX;
        sxy += dx * (static_cast<double>(at(i) - origin) - meanY);
        sxx += dx * dx;
    }
    return sxx > 0 ? sxy / sxx / kNsPerMs : 0;
}

int ClockFollower::pulse(std::int64_t timeNs) {
    if (count_ > 0) {
        const std::int64_t last = at(count_ - 1);
        if (timeNs < last || timeNs - last > kGapNs) restart();
    }
    if (count_ == kWindow) {
        first_ = (first_ + 1) % kWindow;
        --count_;
    }
    times_[(first_ + count_) % kWindow] = timeNs;
    ++count_;

    // A tempo change: the last two steps' pulses lie far off the fit of the whole window.
    // By the time they do, most of them are at the new tempo; one step of them is kept.
    constexpr int kRecent = 2 * kPulsesPerStep;
    if (count_ > 2 * kRecent) {
        const double recentMs = static_cast<double>(at(count_ - 1) - at(count_ - 1 - kRecent)) / kRecent / kNsPerMs;
        const double fitMs = fittedPulseMs();
        if (std::abs(recentMs - fitMs) > kTempoJump * fitMs) keepNewest(kPulsesPerStep + 1);
    }

    if (++sinceReport_ < kPulsesPerStep || count_ <= kPulsesPerStep) return 0;
    sinceReport_ = 0;
    double period = fittedPulseMs() * kPulsesPerStep;
    if (!(period >= kMinPeriodMs)) period = kMinPeriodMs;  // also catches NaN
    if (period > kMaxPeriodMs) period = kMaxPeriodMs;
    if (reported_ != 0 && std::abs(period - reported_) <= kHysteresisMs) return 0;
    const int rounded = static_cast<int>(std::lround(period));
    if (rounded == reported_) return 0;
    reported_ = rounded;
    return reported_;
}

}  // namespace ks

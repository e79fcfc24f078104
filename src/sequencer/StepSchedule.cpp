#include "sequencer/StepSchedule.h"

#include <cmath>

namespace ks {

void StepSchedule::stepped(double nowMs) {
    ++count_;
    // After a stall the next step goes to the next free slot of the grid: no burst of
    // late steps, and no shift of the grid either, so a stall costs no drift.
    const auto behind = static_cast<std::int64_t>(std::floor((nowMs - origin_) / period_));
    if (behind > count_) count_ = behind;
}

void StepSchedule::setPeriod(double periodMs) {
    if (periodMs <= 0 || periodMs == period_) return;
    origin_ += count_ * period_;
    count_ = 0;
    period_ = periodMs;
}

}  // namespace ks

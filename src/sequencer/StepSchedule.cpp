#include "sequencer/StepSchedule.h"

namespace ks {

void StepSchedule::stepped(double nowMs) {
    ++count_;
    if (nowMs - (origin_ + count_ * period_) > period_) {
        origin_ = nowMs;
        count_ = 0;
    }
}

void StepSchedule::setPeriod(double periodMs) {
    if (periodMs <= 0 || periodMs == period_) return;
    origin_ += count_ * period_;
    count_ = 0;
    period_ = periodMs;
}

}  // namespace ks

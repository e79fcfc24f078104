#pragma once
#include <cstdint>

namespace ks {

// Drift-free step times: step n falls due at origin + n * period. A new period takes
// effect from the last step played, so dragging the tempo never stalls the sequence.
class StepSchedule {
public:
    void start(double nowMs, double periodMs) { origin_ = nowMs; period_ = periodMs; count_ = 0; }
    double nextDue() const { return origin_ + (count_ + 1) * period_; }
    double period() const { return period_; }
    // Marks the step due now as played. After a stall longer than a period the next
    // step falls on the next slot of the same grid, rather than a burst of late steps.
    void stepped(double nowMs);
    void setPeriod(double periodMs);

private:
    double origin_ = 0;
    double period_ = 1;
    std::int64_t count_ = 0;
};

}  // namespace ks

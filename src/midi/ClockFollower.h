#pragma once
#include <array>
#include <cstdint>

namespace ks {

// Turns MIDI clock pulses into a step period: six pulses (a sixteenth note at 24 a
// quarter) make one step. The period is the slope of a straight line fitted to the
// last pulses' arrival times, so a sender's jitter averages out instead of wobbling
// the steps; a new value is reported at most once a step, and only when it moved by
// more than the hysteresis. Fixed storage, no allocation.
class ClockFollower {
public:
    static constexpr int kPulsesPerStep = 6;
    static constexpr int kWindow = 96;           // pulse times fitted: sixteen steps
    static constexpr int kMinPeriodMs = 1;
    static constexpr int kMaxPeriodMs = 1600;
    static constexpr double kHysteresisMs = 0.75;
    static constexpr double kTempoJump = 0.2;    // two steps this far off the fit start a new fit

    // One pulse arriving at timeNs. Returns the step period to show, in milliseconds
    // (1..1600), when one is due and differs from the last one returned; 0 otherwise.
    int pulse(std::int64_t timeNs);

    // The next period due is returned even when it equals the last one.
    void forgetReported() { reported_ = 0; }

    // Drops every pulse seen, as after a gap in the clock.
    void restart();

    int heldPulses() const { return count_; }

private:
    std::int64_t at(int i) const { return times_[(first_ + i) % kWindow]; }  // i-th oldest
    double fittedPulseMs() const;
    void keepNewest(int n);

    std::array<std::int64_t, kWindow> times_{};
    int first_ = 0;
    int count_ = 0;
    int sinceReport_ = 0;
    int reported_ = 0;
};

}  // namespace ks

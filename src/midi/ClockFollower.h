#pragma once
#include <array>
#include <cstdint>

namespace ks {

// Turns MIDI clock pulses into a step period: six pulses (a sixteenth note at 24 a
// quarter) make one step. The period is the slope of a straight line fitted to the
// arrival times of the last pulses against their numbers, so a sender's jitter averages
// out instead of wobbling the steps. Pulses that arrive in a bunch (a sender held up and
// sending what it owes, or one whose clock leapt ahead sending pulses before their time)
// say nothing of when each was due: they count, but stay out of the fit, and no value is
// reported until a pulse arrives on its own. Late pulses are left out of the fit too; a
// real change of tempo, two steps in agreement, starts a new fit. A value is reported
// at most once a step, and only when it moved by more than the hysteresis. Fixed
// storage, no allocation.
class ClockFollower {
public:
    static constexpr int kPulsesPerQuarterNote = 24;  // MIDI's clock
    static constexpr int kPulsesPerStep = 6;          // so a step is a sixteenth note
    static constexpr int kWindow = 96;              // pulses fitted: sixteen steps
    static constexpr int kMinPeriodMs = 1;
    static constexpr int kMaxPeriodMs = 1600;
    static constexpr double kHysteresisMs = 0.75;
    static constexpr double kTempoChange = 0.2;     // two steps this far off the fit, and agreeing, are a new tempo
    static constexpr double kLate = 0.25;           // of a pulse: a pulse further off the fit is left out of it
    // Pulses closer than this (a step under 6 ms, over 2500 beats a minute; a MIDI cable
    // carries one at most every 0.32 ms) were sent in a bunch: the last stands for them.
    static constexpr std::int64_t kBunchedNs = 1'000'000;
    static constexpr std::int64_t kJitterBackNs = 5'000'000;

    // One pulse arriving at timeNs. Returns the step period to show, in milliseconds
    // (1..1600), when one is due and differs from the last one returned; 0 otherwise.
    int pulse(std::int64_t timeNs);

    // The next period due is returned even when it equals the last one.
    void forgetReported() { reported_ = 0; }

    // Drops every pulse seen, as after a gap in the clock.
    void restart();

private:
    struct Line {
        double slopeNs = 0;      // per pulse
        double interceptNs = 0;  // at pulse number 0 of the window
        int points = 0;
    };
    int slot(int i) const { return (first_ + i) % kWindow; }  // i-th oldest
    std::int64_t timeAt(int i) const { return times_[slot(i)]; }
    std::int64_t numberAt(int i) const { return numbers_[slot(i)]; }
    bool bunchedAt(int i) const { return bunched_[slot(i)]; }
    Line fit(const Line* leaveOutFarFrom) const;
    // Index of the newest point on its own with that number or less, or -1.
    int newestAtOrBefore(std::int64_t number) const;
    void keepFrom(int i);
    bool tempoChanged(const Line& line);
    bool onTheLastLine(std::int64_t number, std::int64_t timeNs) const;

    std::array<std::int64_t, kWindow> times_{};
    std::array<std::int64_t, kWindow> numbers_{};
    std::array<bool, kWindow> bunched_{};
    int first_ = 0;
    int count_ = 0;
    std::int64_t pulseNumber_ = 0;
    int sinceReport_ = 0;
    int reported_ = 0;
    // The last fit, from its own origin: a pulse after a long gap that still lies on it
    // comes from a clock that went on (its pulses were sent ahead), not one that stopped.
    double lastSlopeNs_ = 0;
    std::int64_t lastOriginNumber_ = 0;
    double lastOriginTimeNs_ = 0;
};

}  // namespace ks

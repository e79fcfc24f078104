#pragma once
#include <cstdint>

namespace ks {

// Maps the steady clock onto the audio device's sample clock. Each block the device asks for
// is one reading "sample s is being rendered at wall time t"; the readings jitter with the
// device's scheduling, so the map follows them slowly (a first-order loop) and jumps only after
// a break (a stall, a device that came back).
class TimelineClock {
public:
    explicit TimelineClock(double samplesPerSecond) : nsPerSample_(1e9 / samplesPerSecond) {}

    void blockStarts(std::int64_t nowNs, std::int64_t sample);
    bool locked() const { return locked_; }
    // The sample that was being rendered at wall time `ns`, on the smoothed map.
    std::int64_t sampleAt(std::int64_t ns) const;

    static constexpr double kGain = 0.05;          // a time constant of about 20 blocks
    static constexpr double kBreakNs = 50e6;       // readings further off than this restart the map

private:
    double nsPerSample_;
    bool locked_ = false;
    double originNs_ = 0;
    std::int64_t originSample_ = 0;
};

}  // namespace ks

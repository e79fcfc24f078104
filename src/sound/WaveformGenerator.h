#pragma once
#include <array>
#include <cstdint>
#include <functional>

#include "panel/OptionGroup.h"
#include "panel/VoiceState.h"
#include "sound/CycleWriter.h"
#include "sound/DisplaySink.h"
#include "sound/NoiseGenerator.h"
#include "sound/Waveshapes.h"

namespace ks {

using ClockFunction = std::function<float()>;

// Rebuilds both oscillators' cycles from the voice state on every waveform tick,
// writes them to the loops and draws the scopes and meters.
class WaveformGenerator {
public:
    WaveformGenerator(VoiceState& voice, const OptionGroup& shape1, const OptionGroup& shape2, ClockFunction clock);

    void setOutput(CycleWriter* out) { output_ = out; }
    void setDisplay(DisplaySink* display) { display_ = display; }
    // The clock reads one moment for a whole tick (a tick on the sound timeline happens at an
    // instant): it is read once a tick instead of at every position.
    void setClockHeldThroughTick(bool held) { clockHeld_ = held; }

    void tick();
    // Every table tick() may need, built now: ticks from then on never allocate.
    void buildTables() { shapes_.buildAll(); }
    // The next tick computes every position afresh (tests compare that with the reuse).
    void forgetUnmodulated() { unmodulatedKey_ = UnmodulatedKey{}; }

    const std::array<std::uint8_t, kCyclePositions>& cycleBytes1() const { return cycleBytes1_; }
    const std::array<std::uint8_t, kCyclePositions>& cycleBytes2() const { return cycleBytes2_; }
    std::int16_t peak1() const { return peak1_; }
    std::int16_t peak2() const { return peak2_; }

private:
    struct Modulation {
        float time = -1.0f;
        int fmsp = -1, amsp = -1, amsp2 = -1;
        double fmCos = 1, am2Cos = 1, amCos = 1, amSin = 0;
    };
    const Modulation& modulationAt(float time);
    const Modulation& newModulation(float time);
    void tickAtOneMoment(int row1, int row2, bool reuse);
    void tickPositionByPosition(int row1, int row2, bool reuse);

    // The samples before modulation depend on the shapes, the harmonic at the position and the
    // amplitudes only: while those stay, a tick takes them from the tick before (the noise
    // shape excepted) and only the modulation is applied afresh. Same values, same rounding.
    struct Unmodulated {
        std::int32_t harmonic = 0;
        float sample1 = 0, sample2 = 0;
        bool valid = false;
    };
    Unmodulated& unmodulatedAt(int i, int row1, int row2, bool reuse, std::int32_t harmonic);
    struct UnmodulatedKey {
        int row1 = -1, row2 = -1;
        std::int16_t amp1 = 0, amp2 = 0, level = 0;
        bool operator==(const UnmodulatedKey&) const = default;
    };

    VoiceState& voice_;
    const OptionGroup& shape1_;
    const OptionGroup& shape2_;
    ClockFunction clock_;
    CycleWriter* output_ = nullptr;
    DisplaySink* display_ = nullptr;
    bool clockHeld_ = false;

    std::array<std::uint8_t, kCyclePositions> cycleBytes1_{};
    std::array<std::uint8_t, kCyclePositions> cycleBytes2_{};
    float clockTime_ = 0.0f;
    std::int16_t peak1_ = 0, peak2_ = 0;
    NoiseGenerator noise_;
    ShapeTable shapes_;
    Modulation modulation_;
    std::array<Unmodulated, kCyclePositions> unmodulated_{};
    UnmodulatedKey unmodulatedKey_;
    std::array<float, kCyclePositions> staged1_{}, staged2_{};  // a tick's samples, a stage at a time
};

}  // namespace ks

#include "sound/WaveformGenerator.h"

#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "sound/Rounding.h"

namespace ks {
namespace {

// Stores round(sample + 128) if it is a byte; otherwise the old byte stays and sounds on.
inline void storeByte(std::uint8_t& slot, float sample) {
    const double v = static_cast<double>(sample) + 128;
#if defined(__SSE2__)
    // Only values that round into a byte are converted, so the processor's own conversion
    // (to nearest, halves to even) needs no check for overflow; NaN fails the test.
    if (v >= -0.5 && v <= 255.5) {
        const int rounded = _mm_cvtsd_si32(_mm_set_sd(v));
        if (rounded >= 0 && rounded <= 255) slot = static_cast<std::uint8_t>(rounded);
    }
#else
    const double rounded = roundHalfEven(v);
    if (rounded >= 0 && rounded <= 255) slot = static_cast<std::uint8_t>(rounded);
#endif
}

inline void raisePeak(std::int16_t& peak, float sample) {
    if (sample > peak) peak = static_cast<std::int16_t>(roundHalfEven(sample));
}

}  // namespace

WaveformGenerator::WaveformGenerator(VoiceState& voice, const OptionGroup& shape1, const OptionGroup& shape2,
                                     ClockFunction clock)
    : voice_(voice), shape1_(shape1), shape2_(shape2), clock_(std::move(clock)) {}

// The modulation factors depend only on the clock reading and the speeds; the clock
// often reads the same single-precision value at neighbouring positions.
inline const WaveformGenerator::Modulation& WaveformGenerator::modulationAt(float time) {
    const Modulation& m = modulation_;
    if (m.time == time && m.fmsp == voice_.fmsp && m.amsp == voice_.amsp && m.amsp2 == voice_.amsp2) return m;
    return newModulation(time);
}

const WaveformGenerator::Modulation& WaveformGenerator::newModulation(float time) {
    Modulation& m = modulation_;
    const double t = time;
    m.time = time;
    m.fmsp = voice_.fmsp;
    m.amsp = voice_.amsp;
    m.amsp2 = voice_.amsp2;
    // A speed of 0 gives cos(0) = 1 and sin(0) = 0 exactly: most voices have no
    // modulation, and the clock reads a new time at nearly every position.
    m.fmCos = voice_.fmsp == 0 ? 1.0 : std::cos(t * (voice_.fmsp / 2.0));
    m.am2Cos = voice_.amsp2 == 0 ? 1.0 : std::cos(t * voice_.amsp2);
    if (voice_.amsp == 0) {
        m.amSin = 0.0;
        m.amCos = 1.0;
    } else {
        // glibc's sincos gives exactly sin and cos, in one call.
        ::sincos(t * voice_.amsp, &m.amSin, &m.amCos);
    }
    return m;
}

void WaveformGenerator::tick() {
    peak1_ = 0;
    peak2_ = 0;
    if (display_) {
        display_->clear(DisplayBox::WPB1);
        display_->clear(DisplayBox::o1VU);
        display_->clear(DisplayBox::Picture1);
        display_->clear(DisplayBox::Picture2);
    }

    const int row1 = shape1_.selected();
    const int row2 = shape2_.selected();
    // Position 0 takes the amplitudes from before the tick, every other position the level.
    const UnmodulatedKey key{row1, row2, voice_.amp1, voice_.amp2, voice_.level};
    const bool reuse = key == unmodulatedKey_ && row1 != 5;  // noise is new at every tick
    if (!reuse) {
        unmodulatedKey_ = key;
        for (auto& u : unmodulated_) u.valid = false;
    }
    if (clockHeld_) {
        tickAtOneMoment(row1, row2, reuse);
    } else {
        tickPositionByPosition(row1, row2, reuse);
    }

    // A failed write leaves the loop playing its previous cycle.
    if (output_) output_->WriteCycle(0, cycleBytes1_.data(), cycleBytes1_.size());
    if (display_) display_->DrawMeter(peak1_, DisplayBox::o1VU);
    if (output_) output_->WriteCycle(1, cycleBytes2_.data(), cycleBytes2_.size());
    if (display_) display_->DrawMeter(peak2_, DisplayBox::Picture2);
}

// The samples of position i before modulation: from the tick before while they hold, else afresh.
inline WaveformGenerator::Unmodulated& WaveformGenerator::unmodulatedAt(int i, int row1, int row2, bool reuse,
                                                                         std::int32_t harmonic) {
    Unmodulated& u = unmodulated_[static_cast<std::size_t>(i)];
    if (!(reuse && u.valid && u.harmonic == harmonic)) {
        const float angle = positionAngle(i);
        const double x = static_cast<double>(angle) * harmonic;
        const ShapeFactors& f = shapes_.factors(harmonic, i);
        const double noiseTan = row1 == 5 ? std::tan(noise_.next(x)) : 0.0;
        u = Unmodulated{harmonic, static_cast<float>(shapeValue(row1, true, voice_.amp1, f, noiseTan)),
                        static_cast<float>(shapeValue(row2, false, voice_.amp2, f, 0.0)), true};
    }
    return u;
}

// The clock reads one moment for the whole tick, so the modulation and the harmonic are the
// same at every position: the same arithmetic as position by position, done a stage at a
// time over the cycle, which the compiler can keep in vector registers.
void WaveformGenerator::tickAtOneMoment(int row1, int row2, bool reuse) {
    if (clock_) clockTime_ = clock_();
    const Modulation m = modulationAt(clockTime_);
    const auto harmonic = static_cast<std::int32_t>(roundHalfEven(m.fmCos * voice_.tone1));
    for (int i = 0; i < kCyclePositions; ++i) {
        const Unmodulated& u = unmodulatedAt(i, row1, row2, reuse, harmonic);
        staged1_[static_cast<std::size_t>(i)] = u.sample1;
        staged2_[static_cast<std::size_t>(i)] = u.sample2;
        voice_.amp1 = voice_.level;
        voice_.amp2 = voice_.level;
    }
    float highest1 = 0, highest2 = 0;
    for (std::size_t i = 0; i < kCyclePositions; ++i) {
        const float s1 = static_cast<float>(static_cast<float>(staged1_[i] * m.am2Cos) * m.amCos);
        const float s2 = static_cast<float>(static_cast<float>(staged2_[i] * m.am2Cos) * m.amSin);
        staged1_[i] = s1;
        staged2_[i] = s2;
        storeByte(cycleBytes1_[i], s1);
        storeByte(cycleBytes2_[i], s2);
        // The peak is the rounded highest sample above 0: rounding keeps order, so this is
        // what raising a rounded peak sample by sample gives.
        highest1 = s1 > highest1 ? s1 : highest1;
        highest2 = s2 > highest2 ? s2 : highest2;
    }
    raisePeak(peak1_, highest1);
    raisePeak(peak2_, highest2);
    if (display_) {
        for (int i = 0; i < kCyclePositions; ++i)
            display_->PlotScopePoint(i, staged1_[static_cast<std::size_t>(i)], DisplayBox::WPB1);
        for (int i = 0; i < kCyclePositions; ++i)
            display_->PlotScopePoint(i, staged2_[static_cast<std::size_t>(i)], DisplayBox::Picture1);
    }
}

void WaveformGenerator::tickPositionByPosition(int row1, int row2, bool reuse) {
    for (int i = 0; i < kCyclePositions; ++i) {
        if (clock_) clockTime_ = clock_();
        const Modulation& m = modulationAt(clockTime_);
        const auto harmonic = static_cast<std::int32_t>(roundHalfEven(m.fmCos * voice_.tone1));
        const Unmodulated& u = unmodulatedAt(i, row1, row2, reuse, harmonic);
        float sample1 = u.sample1, sample2 = u.sample2;

        voice_.amp1 = voice_.level;
        voice_.amp2 = voice_.level;

        sample1 = static_cast<float>(sample1 * m.am2Cos);
        sample2 = static_cast<float>(sample2 * m.am2Cos);
        sample1 = static_cast<float>(sample1 * m.amCos);
        sample2 = static_cast<float>(sample2 * m.amSin);

        storeByte(cycleBytes1_[i], sample1);
        storeByte(cycleBytes2_[i], sample2);
        raisePeak(peak1_, sample1);
        raisePeak(peak2_, sample2);

        if (display_) {
            display_->PlotScopePoint(i, sample1, DisplayBox::WPB1);
            display_->PlotScopePoint(i, sample2, DisplayBox::Picture1);
        }
    }
}

}  // namespace ks

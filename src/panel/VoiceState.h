#pragma once
#include <cstdint>

namespace ks {

// The synthesis parameters every subsystem steers the sound through. Waveshape
// choices are the selections of the panel's Optos1 and Optos2 groups.
struct VoiceState {
    std::int16_t amsp = 0;     // AM speed 1, 0..100
    std::int16_t fmsp = 0;     // FM speed, 0..100
    std::int16_t amsp2 = 0;    // AM speed 2, 0..100
    std::int16_t damount = 0;  // subtracted from level per decay tick, 0..25
    std::int16_t level = 0;    // loudness, 0..100
    std::int16_t tone1 = 0;    // whole periods per cycle, 0..24
    std::int16_t tone2 = 0;    // tone1 + Slider9, 1..48
    std::int16_t amp1 = 0;     // amplitude of oscillator 1, 0..100
    std::int16_t amp2 = 0;     // amplitude of oscillator 2, 0..100
};

}  // namespace ks

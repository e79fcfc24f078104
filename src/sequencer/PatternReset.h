#pragma once
#include "panel/ControlPanel.h"

namespace ks {

// Puts all 32 step columns back (decay to `decay`) and the length to 32.
// Touches nothing else: not the clock, the position, the lamps, Slider9, the tempo or the voice.
void ResetPattern(ControlPanel& panel, int decay);

constexpr int kResetButtonDecay = 0;   // the "reset" button
constexpr int kResetSynthDecay = 10;   // the "Reset synth" command

// Start values of a step column: tone, shapes, speeds 0, volume 90 and this decay.
void WriteStartColumn(ControlPanel& panel, int column, int decay);

}  // namespace ks

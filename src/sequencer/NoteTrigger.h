#pragma once
#include "panel/ControlPanel.h"
#include "panel/VoiceState.h"

namespace ks {

// Turns step column i and tone t into the voice: shapes, speeds, level (never
// lowered), amplitudes, decay, tones, and starts the decay timer.
void NoteTrigger(ControlPanel& panel, VoiceState& voice, int column, int tone);

// The note trigger with the step's own tone.
void ApplyStep(ControlPanel& panel, VoiceState& voice, int column);

}  // namespace ks

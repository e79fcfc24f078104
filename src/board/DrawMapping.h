#pragma once
#include <cstdint>
#include <optional>

#include "panel/Colour.h"
#include "panel/ControlPanel.h"
#include "panel/VoiceState.h"

namespace ks {

// Board positions are twips from the top-left of the drawing area, 0..4980 inside it.
int ColumnValue(float x);                 // x / 160, rounded half to even
int HeightValue(float y, int divisor);    // round(y) div divisor, truncated towards zero

// The pen: down (-1) while the left button is held on the board.
struct PenState {
    short drawing = 0;
    Colour colour = colours::white;
    float currentX = 0, currentY = 0;
};

// One pointer movement with the pen down writes the pen column, one step slider
// and, for three colours, one voice-state field. Positions outside the board are
// clamped into every slider's range; the voice-state writes take y div 50 as is.
void MapPenMovement(const PenState& pen, float x, float y, int stepno, ControlPanel& panel, VoiceState& voice);

// The same movement, with the voice-state write handed back instead of made.
struct ImmediateWrite {
    std::int16_t VoiceState::*field;
    std::int16_t value;
};
std::optional<ImmediateWrite> MapPenMovement(const PenState& pen, float x, float y, int stepno, ControlPanel& panel);

}  // namespace ks

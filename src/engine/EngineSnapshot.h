#pragma once
#include <array>
#include <cstdint>

#include "panel/Colour.h"
#include "panel/ControlPanel.h"
#include "panel/VoiceState.h"
#include "sound/ScopeDisplay.h"
#include "sound/Waveshapes.h"

namespace ks {

// What the window shows of the engine: the voice, the lamps, the timers and what the last
// waveform tick drew, as they stood at the end of the last block the engine rendered.
struct EngineSnapshot {
    VoiceState voice;
    int shape1 = 0, shape2 = 0;  // the selected waveshapes (Optos1, Optos2)
    std::int16_t stepno = 0;
    Colour runLamp = colours::black;
    std::array<Colour, kSteps> positionLamps{};
    std::array<Colour, kSteps> toneLamps{};
    int decayInterval = 0;
    bool decayEnabled = true;
    int stepInterval = 75;
    bool stepEnabled = false;
    ScopeDisplay display;
    std::array<std::uint8_t, kCyclePositions> cycle1{}, cycle2{};

    // Counters since the engine started.
    std::uint64_t appliedSeq = 0;       // the last event taken from the window
    std::int64_t externalApplied = 0;   // events taken from other threads (MIDI)
    std::int64_t samples = 0;           // rendered
    std::int64_t waveformTicks = 0;
    std::int64_t decayTicks = 0;
    std::int64_t steps = 0;
};

}  // namespace ks

#pragma once
#include <cstdint>
#include <functional>

#include "panel/ControlPanel.h"
#include "panel/VoiceState.h"

namespace ks {

// The sequencer's position and transport. `stepno` is the step the next tick plays.
class StepClock {
public:
    StepClock(ControlPanel& panel, VoiceState& voice, std::function<void()> waveformTick);

    std::int16_t stepno() const { return stepno_; }

    void tick();   // one step: lamps, apply, advance and wrap, red lamp, waveform tick
    void play();   // run lamp green, clock on, back to step 0
    void resume(); // run lamp green, clock on, from the step under the red lamp
    void stop();   // clock off, run lamp black; position and voice stay
    // The next tick plays `step` (wrapped into the pattern's length); the red lamp moves there.
    void locate(int step);
    void tempoChanged(int value);  // the step period follows the tempo slider

private:
    ControlPanel& panel_;
    VoiceState& voice_;
    std::function<void()> waveformTick_;
    std::int16_t stepno_ = 0;
};

}  // namespace ks

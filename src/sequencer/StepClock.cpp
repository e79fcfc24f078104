/*
 * Steps the sequencer through the shared stepno_: tick plays the column under it, moves the red
 * position lamp on and wraps at the length in Slider6. play, resume and stop switch Timer3 and the
 * run lamp, and locate moves the position.
 */
#include "sequencer/StepClock.h"

#include "sequencer/NoteTrigger.h"

namespace ks {

StepClock::StepClock(ControlPanel& panel, VoiceState& voice, std::function<void()> waveformTick)
    : panel_(panel), voice_(voice), waveformTick_(std::move(waveformTick)) {}

void StepClock::tick() {
    // A length changed by anything but the user would still be read within bounds.
    if (stepno_ < 0 || stepno_ >= kSteps) stepno_ = 0;
    panel_.Picture4[stepno_].setColour(colours::black);
    // A column's lamp is green when its tone is above 0, black when silent.
    panel_.picon[stepno_].setColour(panel_.Slidertone[stepno_].value() <= 0 ? colours::black : colours::green);
    ApplyStep(panel_, voice_, stepno_);
    stepno_ = static_cast<std::int16_t>(stepno_ + 1);
    // With Slider6 at 8, stepno_ returns to 0 after step 7 plays; a length of 0 or less also sends
    // it to 0.
    if (stepno_ >= panel_.Slider6.value()) stepno_ = 0;
    panel_.Picture4[stepno_].setColour(colours::red);
    if (waveformTick_) waveformTick_();
}

void StepClock::play() {
    panel_.Picture3.setColour(colours::green);
    panel_.Timer3.setEnabled(true);
    stepno_ = 0;
}

void StepClock::resume() {
    panel_.Picture3.setColour(colours::green);
    panel_.Timer3.setEnabled(true);
}

void StepClock::stop() {
    panel_.Timer3.setEnabled(false);
    panel_.Picture3.setColour(colours::black);
}

void StepClock::locate(int step) {
    const int length = panel_.Slider6.value();
    if (step < 0) step = 0;
    // With a length of 16, step 20 becomes 4.
    if (length > 0 && step >= length) step %= length;
    // Keeps the lamp index in range when the length is 0 or above kSteps.
    if (step >= kSteps) step = 0;
    if (stepno_ >= 0 && stepno_ < kSteps) panel_.Picture4[stepno_].setColour(colours::black);
    stepno_ = static_cast<std::int16_t>(step);
    panel_.Picture4[stepno_].setColour(colours::red);
}

void StepClock::tempoChanged(int value) { panel_.Timer3.setInterval(value); }

}  // namespace ks

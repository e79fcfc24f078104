#include "engine/Synth.h"

#include "keyboard/KeyNoteMap.h"
#include "sequencer/NoteTrigger.h"
#include "sequencer/PatternReset.h"
#include "sound/Clock.h"
#include "sound/LevelDecay.h"

namespace ks {

Synth::Synth(std::unique_ptr<AudioDevice> device, ClockFunction clock)
    : audio_(std::move(device)),
      generator_(voice, panel.Optos1, panel.Optos2, clock ? std::move(clock) : ClockFunction(&ClockSeconds)),
      clock_(panel, voice, [this] { generator_.tick(); }) {
    generator_.setOutput(&audio_);
    generator_.setDisplay(&display);
    // The step clock takes every new tempo Value, the start-up 200 included.
    panel.sltempo.listen([this](int v) { clock_.tempoChanged(v); });
}

void Synth::applyStartValues() {
    for (int i = 0; i < 8; ++i) panel.lblcolor[i].setColour(kPalette[i]);
    pen.colour = colours::white;
    voice.amp1 = voice.amp2 = 0;
    voice.amsp = voice.fmsp = voice.amsp2 = 0;
    panel.sltempo.setValue(200);
    for (int i = 0; i < kSteps; ++i) WriteStartColumn(panel, i, kResetSynthDecay);
    voice.level = 100;
}

void Synth::decayTick() { DecayTick(voice); }

void Synth::resetButton() { ResetPattern(panel, kResetButtonDecay); }

void Synth::resetSynth() {
    clearBoard();
    ResetPattern(panel, kResetSynthDecay);
}

bool Synth::keyDown(int keyCode) {
    const int tone = ToneForKey(keyCode);
    if (tone == 0) return false;
    panel.Pickeys.setColour(colours::green);
    NoteTrigger(panel, voice, clock_.stepno(), tone);
    return true;
}

void Synth::keyUp() { panel.Pickeys.setColour(colours::black); }

void Synth::boardPress(MouseButton button, float x, float y) {
    const int raise = panel.slider1[0].value();
    if (voice.level < raise) voice.level = static_cast<std::int16_t>(raise);
    if (button == MouseButton::Left) {
        pen.drawing = -1;
        pen.currentX = x;
        pen.currentY = y;
    }
}

void Synth::boardMove(float x, float y) {
    if (pen.drawing == -1) {
        pen.currentX = x;
        pen.currentY = y;
    }
    MapPenMovement(pen, x, y, clock_.stepno(), panel, voice);
}

void Synth::boardRelease(MouseButton button) {
    if (button == MouseButton::Left) pen.drawing = 0;
    panel.Timer2.setEnabled(false);
}

void Synth::paletteClick(int swatch) {
    if (swatch < 0 || swatch >= 8) return;
    pen.colour = panel.lblcolor[swatch].colour();
}

void Synth::clearBoard() {
    pen.currentX = 0;
    pen.currentY = 0;
    if (onBoardCleared) onBoardCleared();
}

}  // namespace ks

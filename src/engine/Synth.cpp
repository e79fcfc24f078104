/*
 * Links the window's panel to the sound engine. Slider listeners forward each new value as an
 * event, and keys, board actions and transport post events directly; pull() copies the engine's
 * newest snapshot back into voice, display, lamps and timers. A WholePanelChange guard raises a
 * depth counter, and while it is above zero slider changes only set a flag, so that one captured
 * PanelImage is posted when the last guard ends. settle() and advance() drive the engine from this
 * thread by waiting or, offline, by rendering.
 */
#include "engine/Synth.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "keyboard/KeyNoteMap.h"
#include "sequencer/PatternReset.h"

namespace ks {

Synth::Synth(std::unique_ptr<AudioDevice> device, ClockFunction clock)
    : engine_(std::move(device), std::move(clock)) {
    // Listeners are attached before any start value is set, so applyStartValues' writes reach the
    // engine too.
    forwardSliders();
}

// Every slider the sound reads tells the engine of each new Value, whoever set it.
void Synth::forwardSliders() {
    auto rows = panel.stepRows();
    for (int r = 0; r < kStepRowCount; ++r)
        for (int i = 0; i < kSteps; ++i)
            (*rows[r])[i].listen([this, r, i](int v) {
                forward(EngineEvent::slider(static_cast<SliderId>(r), i, v));
            });
    auto single = [this](Slider& s, SliderId id) {
        s.listen([this, id](int v) { forward(EngineEvent::slider(id, 0, v)); });
    };
    single(panel.Slider6, SliderId::Slider6);
    single(panel.Slider9, SliderId::Slider9);
    // The step clock takes every new tempo Value, the start-up 200 included.
    single(panel.sltempo, SliderId::sltempo);
}

void Synth::forward(const EngineEvent& e) {
    // Under a guard the event is dropped: the panel captured when the guard ends carries the new
    // value.
    if (wholeChangeDepth_ > 0)
        changedWhole_ = true;
    else
        engine_.post(e);
}

void Synth::endWholePanelChange() {
    // The depth drops on every end, but only the outermost end posts, and only if a slider
    // changed; e.g. depth 2→1 returns at once, and 1→0 with no change posts nothing.
    if (--wholeChangeDepth_ > 0 || !changedWhole_) return;
    changedWhole_ = false;
    PanelImage image;
    image.capture(panel);
    engine_.postWholePanel(image);
}

void Synth::applyStartValues() {
    for (int i = 0; i < 8; ++i) panel.lblcolor[i].setColour(kPalette[i]);
    pen.colour = colours::white;
    engine_.post(EngineEvent::voice(VoiceField::amp1, 0));
    engine_.post(EngineEvent::voice(VoiceField::amp2, 0));
    engine_.post(EngineEvent::voice(VoiceField::amsp, 0));
    engine_.post(EngineEvent::voice(VoiceField::fmsp, 0));
    engine_.post(EngineEvent::voice(VoiceField::amsp2, 0));
    {
        // The guard ends at the closing brace, so tempo and start columns go as one panel, posted
        // before the level event.
        const auto whole = changeWholePanel();
        panel.sltempo.setValue(200);
        for (int i = 0; i < kSteps; ++i) WriteStartColumn(panel, i, kResetSynthDecay);
    }
    engine_.post(EngineEvent::voice(VoiceField::level, 100));
}

void Synth::resetButton() {
    const auto whole = changeWholePanel();
    ResetPattern(panel, kResetButtonDecay);
}

void Synth::resetSynth() {
    // The board is cleared before the guard begins, so onBoardCleared runs outside the whole-panel
    // change.
    clearBoard();
    const auto whole = changeWholePanel();
    ResetPattern(panel, kResetSynthDecay);
}

bool Synth::keyDown(int keyCode) {
    const int tone = ToneForKey(keyCode);
    // ToneForKey gives 0 for a key without a note; the lamp is then left as it was.
    if (tone == 0) return false;
    panel.Pickeys.setColour(colours::green);
    engine_.post(EngineEvent::of(EngineEventKind::Note, tone));
    return true;
}

void Synth::keyUp() { panel.Pickeys.setColour(colours::black); }

void Synth::boardPress(MouseButton button, float x, float y) {
    engine_.post(EngineEvent::of(EngineEventKind::BoardPress));
    if (button == MouseButton::Left) {
        // A drawing value of -1 marks the pen down: boardMove follows the point only then, and a
        // left release sets it back to 0.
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
    // The step sliders it writes reach the engine through their listeners; a field written
    // at once goes straight to the voice.
    const auto write = MapPenMovement(pen, x, y, stepno(), panel);
    if (!write) return;
    // Any field other than amsp or fmsp is posted as amsp2.
    const VoiceField field = write->field == &VoiceState::amsp   ? VoiceField::amsp
                             : write->field == &VoiceState::fmsp ? VoiceField::fmsp
                                                                 : VoiceField::amsp2;
    engine_.post(EngineEvent::voice(field, write->value));
}

void Synth::boardRelease(MouseButton button) {
    if (button == MouseButton::Left) pen.drawing = 0;
    engine_.post(EngineEvent::of(EngineEventKind::BoardRelease));
}

void Synth::paletteClick(int swatch) {
    // Indices outside 0..7, the eight palette labels, are ignored.
    if (swatch < 0 || swatch >= 8) return;
    pen.colour = panel.lblcolor[swatch].colour();
}

void Synth::clearBoard() {
    pen.currentX = 0;
    pen.currentY = 0;
    if (onBoardCleared) onBoardCleared();
}

bool Synth::pull() {
    // Without a new snapshot nothing is copied, so the window keeps what the last one showed.
    if (!engine_.takeSnapshot()) return false;
    const EngineSnapshot& s = engine_.snapshot();
    voice = s.voice;
    display = s.display;
    panel.Optos1.select(s.shape1);
    panel.Optos2.select(s.shape2);
    panel.Picture3.setColour(s.runLamp);
    for (int i = 0; i < kSteps; ++i) {
        panel.Picture4[i].setColour(s.positionLamps[i]);
        panel.picon[i].setColour(s.toneLamps[i]);
    }
    panel.Timer2.setInterval(s.decayInterval);
    panel.Timer2.setEnabled(s.decayEnabled);
    panel.Timer3.setInterval(s.stepInterval);
    panel.Timer3.setEnabled(s.stepEnabled);
    return true;
}

bool Synth::settle(int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The target is the sequence of the last event posted before the call.
    const std::uint64_t wanted = engine_.postedSeq();
    std::int16_t scratch = 0;
    for (;;) {
        pull();
        if (engine_.snapshot().appliedSeq >= wanted) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        // In real time the device renders, so this thread only waits; offline nothing renders
        // unless this loop does.
        if (engine_.realTime())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        else
            engine_.render(&scratch, 1);  // sample by sample: stops right after the taking millisecond
    }
}

void Synth::advance(int ms) {
    if (ms <= 0) return;
    pull();
    // Exactly `ms` more millisecond boundaries: the last one runs before the sample it starts.
    const EngineSnapshot& now = engine_.snapshot();
    // E.g. with waveformTicks 10 and ms 2, the last boundary is millisecond 11 at sample
    // (11*441+19)/20 = 243, so until is 244.
    const std::int64_t until = SoundEngine::boundarySample(now.waveformTicks + ms - 1) + 1;
    std::vector<std::int16_t> scratch(256);
    // Renders in chunks of at most 256 into a buffer that is thrown away; nothing renders if
    // samples is already at or past until.
    for (std::int64_t left = until - now.samples; left > 0;) {
        const int n = static_cast<int>(std::min<std::int64_t>(left, static_cast<std::int64_t>(scratch.size())));
        engine_.render(scratch.data(), n);
        left -= n;
    }
    pull();
}

}  // namespace ks

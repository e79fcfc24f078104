#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "board/DrawMapping.h"
#include "panel/ControlPanel.h"
#include "panel/VoiceState.h"
#include "sequencer/StepClock.h"
#include "sound/AudioOutput.h"
#include "sound/ScopeDisplay.h"
#include "sound/WaveformGenerator.h"

namespace ks {

enum class MouseButton { Left, Right, Middle, Other };

// The whole synthesizer without a window: the panel, the voice, the sound engine,
// the sequencer, the key map and the board's pen. Every handler runs on one thread.
class Synth {
public:
    explicit Synth(std::unique_ptr<AudioDevice> device, ClockFunction clock = nullptr);

    ControlPanel panel;
    VoiceState voice;
    PenState pen;
    ScopeDisplay display;

    // Start-up, in its order: audio first; only when it is there, the start values.
    bool InitAudio(std::uintptr_t windowHandle) { return audio_.InitAudio(windowHandle); }
    void startPlayback() { audio_.Play(0); audio_.Play(1); }
    void applyStartValues();  // everything start-up writes after the window width
    void ReleaseAudio() { audio_.ReleaseAudio(); }

    // Timer handlers.
    void waveformTick() { generator_.tick(); }
    void decayTick();
    void stepTick() { clock_.tick(); }

    // Transport and resets.
    void play() { clock_.play(); }
    void stop() { clock_.stop(); }
    void resetButton();
    void resetSynth();  // after the user said Yes: clears the board, then the pattern
    std::int16_t stepno() const { return clock_.stepno(); }

    // Keys on the keyboard picture: true when the key plays a note.
    bool keyDown(int keyCode);
    void keyUp();

    // The drawing board. boardMove returns true when a line from the current
    // point to (x, y) is to be drawn in the pen colour before the mapping runs.
    void boardPress(MouseButton button, float x, float y);
    void boardMove(float x, float y);
    void boardRelease(MouseButton button);
    void paletteClick(int swatch);
    void clearBoard();  // the board's picture is cleared by whoever owns it, via onBoardCleared
    std::function<void()> onBoardCleared;

    AudioOutput& audio() { return audio_; }
    WaveformGenerator& generator() { return generator_; }

private:
    AudioOutput audio_;
    WaveformGenerator generator_;
    StepClock clock_;
};

}  // namespace ks

#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "board/DrawMapping.h"
#include "engine/SoundEngine.h"
#include "panel/ControlPanel.h"
#include "panel/VoiceState.h"
#include "sound/ScopeDisplay.h"

namespace ks {

enum class MouseButton { Left, Right, Middle, Other };

// The synthesizer as the window sees it, on the window's thread: the panel that stores every
// value a person sets, the board's pen, and the sound engine, which runs on the audio clock.
// Every change of a slider the sound reads and every action reaches the engine as an event;
// what the engine does (lamps, voice, scopes) comes back with pull().
class Synth {
public:
    explicit Synth(std::unique_ptr<AudioDevice> device, ClockFunction clock = nullptr);

    ControlPanel panel;
    PenState pen;
    // As the engine last published them; written by pull() only.
    VoiceState voice;
    ScopeDisplay display;

    // Start-up, in its order: audio first; only when it is there, the start values.
    bool InitAudio(std::uintptr_t windowHandle) { return engine_.InitAudio(windowHandle); }
    void startPlayback() { engine_.startPlayback(); }
    void applyStartValues();  // everything start-up writes after the window width
    void ReleaseAudio() { engine_.ReleaseAudio(); }

    // Transport and resets.
    void play() { engine_.post(EngineEvent::of(EngineEventKind::Play)); }
    void stop() { engine_.post(EngineEvent::of(EngineEventKind::Stop)); }
    void resetButton();
    void resetSynth();  // after the user said Yes: clears the board, then the pattern

    // While the guard lives, the panel's changes do not reach the engine one by one: when the
    // last guard ends they reach it as one whole panel, which the engine takes at one moment
    // (a reset, an opened document, an undo, a redo: no step plays a column half changed).
    class WholePanelChange {
    public:
        explicit WholePanelChange(Synth& synth) : synth_(synth) { ++synth_.wholeChangeDepth_; }
        ~WholePanelChange() { synth_.endWholePanelChange(); }
        WholePanelChange(const WholePanelChange&) = delete;
        WholePanelChange& operator=(const WholePanelChange&) = delete;

    private:
        Synth& synth_;
    };
    [[nodiscard]] WholePanelChange changeWholePanel() { return WholePanelChange(*this); }
    std::int16_t stepno() const { return engine_.currentStep(); }

    // Keys on the keyboard picture: true when the key plays a note.
    bool keyDown(int keyCode);
    void keyUp();

    // The drawing board. While the pen is down, a move draws a line from the current point
    // to (x, y) in the pen colour before the mapping runs.
    void boardPress(MouseButton button, float x, float y);
    void boardMove(float x, float y);
    void boardRelease(MouseButton button);
    void paletteClick(int swatch);
    void clearBoard();  // the board's picture is cleared by whoever owns it, via onBoardCleared
    std::function<void()> onBoardCleared;

    // Takes the engine's newest snapshot into the voice, the display, the lamps and the timer
    // switches of the panel. True when there was a new one.
    bool pull();
    // Waits until the engine has taken every event posted so far and published the result,
    // then pulls it (tests, and a window that must show the effect of what it just did).
    // Offline, renders the millisecond that takes them. False after `timeoutMs` without.
    bool settle(int timeoutMs = 2000);
    // Offline only: renders `ms` milliseconds of sound (into nowhere) and pulls.
    void advance(int ms);

    SoundEngine& engine() { return engine_; }
    const SoundEngine& engine() const { return engine_; }
    const EngineSnapshot& snapshot() const { return engine_.snapshot(); }

private:
    void forwardSliders();
    void forward(const EngineEvent& e);
    void endWholePanelChange();

    SoundEngine engine_;
    int wholeChangeDepth_ = 0;
    bool changedWhole_ = false;  // a slider changed under the guard
};

}  // namespace ks

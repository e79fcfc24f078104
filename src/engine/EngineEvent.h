#pragma once
#include <cstdint>

namespace ks {

// What a person (or a MIDI sender) does to the sound, as the engine takes it on the audio clock.
enum class EngineEventKind : std::uint8_t {
    SetSlider,      // `target` = SliderId, `column` = step (rows only), `value` = the new Value
    SetVoice,       // `target` = VoiceField, `value` = the field's new value
    Note,           // a key's note trigger with tone `value`, on the column at the sequencer's position
    Play,           // as "play": from step 0
    Resume,         // the clock runs on from the current step
    Stop,           // as "stop"
    BoardPress,     // a mouse press on the board raises the level to the first decay value
    BoardRelease,   // a release over the board stops the decay
    WholePanel,     // every slider the sound reads at once: `value` = the engine's slot holding them
    // Following a host's transport (a plugin host, JACK): its beat grid times the steps.
    Step,           // the step tick runs at this millisecond, if the clock runs, whatever the period says
    Locate,         // the next step tick plays step `value` (0..31, wrapped into the pattern's length)
    HostSteps,      // `value` 1: only Step events time the steps; 0: the step period times them again
};

// The panel's sliders that the sound reads: the eight step rows in the grid's order, then the
// single sliders.
enum class SliderId : std::uint8_t {
    Slidertone, Slidertl1, Sliderw21, Slideramsp1, Slideramsp21, Sliderfm1, VScroll1, slider1,
    Slider6, Slider9, sltempo,
};
constexpr int kStepRowCount = 8;

enum class VoiceField : std::uint8_t { amsp, fmsp, amsp2, level, amp1, amp2 };

// What an event's time counts: the steady clock (the window, ALSA), or the engine's own
// samples from its first one, in nanoseconds (an input that runs in the device's own callback).
enum class EventClock : std::uint8_t { Steady, Timeline };

struct EngineEvent {
    EngineEventKind kind = EngineEventKind::Play;
    std::uint8_t target = 0;
    std::int8_t column = 0;
    EventClock clock = EventClock::Steady;
    std::int16_t value = 0;
    // When it happened, on `clock`, in nanoseconds; 0: as soon as the engine runs next.
    std::int64_t timeNs = 0;
    std::uint64_t seq = 0;  // numbered by the queue it was posted to

    static EngineEvent slider(SliderId id, int column, int value) {
        EngineEvent e;
        e.kind = EngineEventKind::SetSlider;
        e.target = static_cast<std::uint8_t>(id);
        e.column = static_cast<std::int8_t>(column);
        e.value = static_cast<std::int16_t>(value);
        return e;
    }
    static EngineEvent voice(VoiceField f, int value) {
        EngineEvent e;
        e.kind = EngineEventKind::SetVoice;
        e.target = static_cast<std::uint8_t>(f);
        e.value = static_cast<std::int16_t>(value);
        return e;
    }
    static EngineEvent of(EngineEventKind kind, int value = 0) {
        EngineEvent e;
        e.kind = kind;
        e.value = static_cast<std::int16_t>(value);
        return e;
    }
};

}  // namespace ks

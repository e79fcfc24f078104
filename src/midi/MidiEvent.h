#pragma once
#include <cstdint>

namespace ks {

// The MIDI messages the synthesizer acts on, whichever input they came through.
enum class MidiEventKind : std::uint8_t {
    NoteOn,       // velocity above 0
    NoteOff,      // a note-off, or a note-on with velocity 0
    AllNotesOff,  // all-notes-off or all-sound-off controller, a reset, or the sender gone
    Start,
    Continue,
    Stop,
    Clock,        // 24 a quarter note
};

struct MidiEvent {
    MidiEventKind kind = MidiEventKind::NoteOff;
    std::uint8_t note = 0;      // 0..127, notes only
    std::int64_t timeNs = 0;    // steady clock, time of arrival
};

}  // namespace ks

#pragma once
#include <atomic>

namespace ks {

// What the user chose in the MIDI menu. Written on the user-interface thread, read by
// the input threads at every event, so both are atomics.
struct MidiSettings {
    static constexpr int kDefaultBaseNote = 60;  // middle C
    static constexpr int kLowestBaseNote = 0;
    static constexpr int kHighestBaseNote = 127 - 11;  // the twelfth note must still exist

    std::atomic<int> baseNote{kDefaultBaseNote};
    std::atomic<bool> followClock{false};

    static int clampBaseNote(int note) {
        return note < kLowestBaseNote ? kLowestBaseNote : (note > kHighestBaseNote ? kHighestBaseNote : note);
    }
};

}  // namespace ks

#pragma once
#include <cstdint>

#include "midi/MidiEvent.h"

namespace ks {

// Reads a MIDI byte stream (what a JACK port delivers) one byte at a time: running
// status, real-time bytes anywhere (inside other messages and system exclusive too),
// system exclusive of any length skipped without being stored. Fixed state, no
// allocation: a stream of any length or content costs the same few bytes.
class MidiByteParser {
public:
    // True when `byte` completes a message the synthesizer acts on; it is then in `out`.
    bool feed(std::uint8_t byte, std::int64_t timeNs, MidiEvent& out);

    // Forgets a message begun and the running status, as when the sender changes.
    void reset() {
        status_ = 0;
        have_ = 0;
    }

private:
    std::uint8_t status_ = 0;  // running status of channel messages; 0: data bytes are skipped
    std::uint8_t first_ = 0;   // the first data byte of a two-byte message
    std::uint8_t have_ = 0;    // data bytes of the current message read so far
};

}  // namespace ks

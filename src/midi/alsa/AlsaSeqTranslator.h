#pragma once
#include <alsa/asoundlib.h>

#include <cstdint>

#include "midi/MidiEvent.h"

namespace ks {

// Reads the sequencer's typed events into MIDI events. Besides notes, transport and
// clock, it watches the system's announcements for the sender of the last note: when
// that sender unsubscribes from this port, or its port or client goes away, the note
// is released, so a keyboard unplugged mid-note leaves no lamp lit.
class AlsaSeqTranslator {
public:
    explicit AlsaSeqTranslator(snd_seq_addr_t self) : self_(self) {}

    // True when the event is one the synthesizer acts on; it is then in `out`.
    bool translate(const snd_seq_event_t& ev, std::int64_t timeNs, MidiEvent& out);

private:
    bool fromLastSender(const snd_seq_addr_t& a) const {
        return haveSender_ && a.client == sender_.client && a.port == sender_.port;
    }

    snd_seq_addr_t self_;
    snd_seq_addr_t sender_{};
    bool haveSender_ = false;
};

}  // namespace ks

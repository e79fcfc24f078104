/*
 * Maps each sequencer event to at most one MidiEvent, filling `out` and returning true only for
 * the kinds the mapper acts on. Note-ons record their source as the last sender. An unsubscribe,
 * port exit or client exit that matches that sender becomes an all-notes-off and clears it, so a
 * second announcement of the same departure yields nothing.
 */
#include "midi/alsa/AlsaSeqTranslator.h"

namespace ks {
namespace {
constexpr unsigned kAllSoundOff = 120, kAllNotesOff = 123;

bool note(MidiEventKind kind, const snd_seq_event_t& ev, std::int64_t t, MidiEvent& out) {
    // Masking keeps the note within 0..127, the range MidiEvent promises.
    out = {kind, static_cast<std::uint8_t>(ev.data.note.note & 0x7F), t};
    return true;
}
bool simple(MidiEventKind kind, std::int64_t t, MidiEvent& out) {
    out = {kind, 0, t};
    return true;
}
}  // namespace

bool AlsaSeqTranslator::translate(const snd_seq_event_t& ev, std::int64_t t, MidiEvent& out) {
    switch (ev.type) {
        case SND_SEQ_EVENT_NOTEON:
            // Only note-ons set the sender; note-offs and transport events leave it unchanged.
            sender_ = ev.source;
            haveSender_ = true;
            return note(ev.data.note.velocity > 0 ? MidiEventKind::NoteOn : MidiEventKind::NoteOff, ev, t, out);
        case SND_SEQ_EVENT_NOTEOFF: return note(MidiEventKind::NoteOff, ev, t, out);
        case SND_SEQ_EVENT_CONTROLLER:
            if (ev.data.control.param == kAllNotesOff || ev.data.control.param == kAllSoundOff)
                return simple(MidiEventKind::AllNotesOff, t, out);
            return false;
        case SND_SEQ_EVENT_START: return simple(MidiEventKind::Start, t, out);
        case SND_SEQ_EVENT_CONTINUE: return simple(MidiEventKind::Continue, t, out);
        case SND_SEQ_EVENT_STOP: return simple(MidiEventKind::Stop, t, out);
        case SND_SEQ_EVENT_CLOCK: return simple(MidiEventKind::Clock, t, out);
        case SND_SEQ_EVENT_RESET: return simple(MidiEventKind::AllNotesOff, t, out);
        case SND_SEQ_EVENT_PORT_UNSUBSCRIBED: {
            const auto& c = ev.data.connect;
            // Connections between other ports are announced too, so only an unsubscribe from this
            // translator's own port by the last sender counts.
            if (c.dest.client != self_.client || c.dest.port != self_.port || !fromLastSender(c.sender)) return false;
            haveSender_ = false;
            return simple(MidiEventKind::AllNotesOff, t, out);
        }
        case SND_SEQ_EVENT_PORT_EXIT:
            if (!fromLastSender(ev.data.addr)) return false;
            haveSender_ = false;
            return simple(MidiEventKind::AllNotesOff, t, out);
        case SND_SEQ_EVENT_CLIENT_EXIT:
            // Matched on the client alone: when a client exits, each of its ports goes with it.
            if (!haveSender_ || ev.data.addr.client != sender_.client) return false;
            haveSender_ = false;
            return simple(MidiEventKind::AllNotesOff, t, out);
        default: return false;  // system exclusive, other controllers, pitch bend, ...
    }
}

}  // namespace ks

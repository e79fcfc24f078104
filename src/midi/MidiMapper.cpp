#include "midi/MidiMapper.h"

namespace ks {

void MidiMapper::release(std::int64_t timeNs) {
    heldNote_ = -1;
    sink_.noteOff(timeNs);
}

void MidiMapper::handle(const MidiEvent& e) {
    switch (e.kind) {
        case MidiEventKind::NoteOn: {
            const int base = MidiSettings::clampBaseNote(settings_.baseNote.load(std::memory_order_relaxed));
            const int tone = e.note - base + 1;
            if (tone < 1 || tone > 12) return;
            heldNote_ = e.note;
            sink_.noteOn(tone, e.timeNs);
            return;
        }
        case MidiEventKind::NoteOff:
            // As with the keys, only the last note played darkens the lamp; a second
            // note-off for it, or one for a note never played, does nothing.
            if (e.note == heldNote_) release(e.timeNs);
            return;
        case MidiEventKind::AllNotesOff:
            if (heldNote_ >= 0) release(e.timeNs);
            return;
        case MidiEventKind::Start: sink_.start(e.timeNs); return;
        case MidiEventKind::Continue: sink_.resume(e.timeNs); return;
        case MidiEventKind::Stop: sink_.stop(e.timeNs); return;
        case MidiEventKind::Clock: {
            // The clock is followed all along, so that checking the menu item takes
            // the tempo at the next step instead of after a new fit.
            const bool follow = settings_.followClock.load(std::memory_order_relaxed);
            if (follow && !following_) clock_.forgetReported();
            following_ = follow;
            const int period = clock_.pulse(e.timeNs);
            if (follow && period > 0) sink_.followTempo(period, e.timeNs);
            return;
        }
    }
}

}  // namespace ks

#include "midi/MidiByteParser.h"

namespace ks {
namespace {
constexpr std::uint8_t kNoteOff = 0x80, kNoteOn = 0x90, kController = 0xB0;
constexpr std::uint8_t kAllSoundOff = 120, kAllNotesOff = 123;

int dataBytes(std::uint8_t status) {
    const std::uint8_t kind = status & 0xF0;
    return (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
}
}  // namespace

bool MidiByteParser::feed(std::uint8_t byte, std::int64_t timeNs, MidiEvent& out) {
    if (byte >= 0xF8) {
        // Real-time: one byte, anywhere, leaves the message around it intact.
        switch (byte) {
            case 0xF8: out = {MidiEventKind::Clock, 0, timeNs}; return true;
            case 0xFA: out = {MidiEventKind::Start, 0, timeNs}; return true;
            case 0xFB: out = {MidiEventKind::Continue, 0, timeNs}; return true;
            case 0xFC: out = {MidiEventKind::Stop, 0, timeNs}; return true;
            case 0xFF: out = {MidiEventKind::AllNotesOff, 0, timeNs}; return true;  // system reset
            default: return false;  // active sensing, undefined
        }
    }
    if (byte >= 0xF0) {
        // System exclusive and system common end the running status; their data bytes
        // are skipped until the next channel status.
        status_ = 0;
        have_ = 0;
        return false;
    }
    if (byte >= 0x80) {
        status_ = byte;
        have_ = 0;
        return false;
    }
    if (status_ == 0) return false;
    if (have_ == 0 && dataBytes(status_) == 2) {
        first_ = byte;
        have_ = 1;
        return false;
    }
    have_ = 0;  // complete; the status runs on for the next message
    const std::uint8_t kind = status_ & 0xF0;
    if (kind == kNoteOn) {
        out = {byte > 0 ? MidiEventKind::NoteOn : MidiEventKind::NoteOff, first_, timeNs};
        return true;
    }
    if (kind == kNoteOff) {
        out = {MidiEventKind::NoteOff, first_, timeNs};
        return true;
    }
    if (kind == kController && (first_ == kAllNotesOff || first_ == kAllSoundOff)) {
        out = {MidiEventKind::AllNotesOff, 0, timeNs};
        return true;
    }
    return false;
}

}  // namespace ks

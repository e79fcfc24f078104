#pragma once
#include "midi/ClockFollower.h"
#include "midi/MidiEvent.h"
#include "midi/MidiSettings.h"
#include "midi/PerformanceSink.h"

namespace ks {

// Turns MIDI events into what a performer does to the synthesizer: the twelve notes
// from the base note up play tones 1..12 as the twelve note keys do; Start, Continue
// and Stop drive the transport; with "Follow MIDI clock" on, the clock sets the step
// period. One mapper per input thread; it keeps a few numbers and never allocates.
class MidiMapper {
public:
    MidiMapper(PerformanceSink& sink, const MidiSettings& settings) : sink_(sink), settings_(settings) {}

    void handle(const MidiEvent& e);

    // The note whose note-off darkens the lamp, or -1 when none is held.
    int heldNote() const { return heldNote_; }

private:
    void release(std::int64_t timeNs);

    PerformanceSink& sink_;
    const MidiSettings& settings_;
    int heldNote_ = -1;
    bool following_ = false;
    ClockFollower clock_;
};

}  // namespace ks

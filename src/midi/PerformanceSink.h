#pragma once
#include <cstdint>

namespace ks {
// What MIDI input does to the synthesizer. Called from a MIDI input thread (ALSA or JACK), never from the
// user-interface thread; implementations must not block. Times are std::chrono::steady_clock nanoseconds
// (time_since_epoch) of the event's arrival.
class PerformanceSink {
public:
    virtual ~PerformanceSink() = default;
    virtual void noteOn(int tone, std::int64_t timeNs) = 0;      // tone 1..12: exactly as the key of that tone
    virtual void noteOff(std::int64_t timeNs) = 0;               // the key lamp goes dark
    virtual void start(std::int64_t timeNs) = 0;                 // as "play": from step 0
    virtual void resume(std::int64_t timeNs) = 0;                // MIDI Continue: from the current step
    virtual void stop(std::int64_t timeNs) = 0;                  // as "stop"
    virtual void followTempo(int periodMs, std::int64_t timeNs) = 0;  // step period from the MIDI clock, 1..1600
    // From now on the times are the sound engine's own (nanoseconds of its samples from the first),
    // for an input read in the audio device's own callback. Before the input starts.
    virtual void timesOnEngineTimeline(bool /*on*/) {}
};
}

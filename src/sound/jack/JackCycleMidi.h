#pragma once
#include <cstdint>

namespace ks {

// Where the JACK device's MIDI input port goes: read inside the process callback, before the
// cycle's sound is rendered, so that each event lands on its own frame of the engine's
// timeline. The device's client owns the port; this only reads it.
class JackCycleMidi {
public:
    // Frame k of the cycle is heard as the engine's timeline at firstNs + k * nsPerFrame
    // (EventClock::Timeline).
    struct Timing {
        std::int64_t firstNs = 0;
        double nsPerFrame = 0;
        std::int64_t at(std::uint32_t frame) const {
            return firstNs + static_cast<std::int64_t>(static_cast<double>(frame) * nsPerFrame);
        }
    };

    // The process callback, with the port's buffer of this cycle. Never blocks or allocates.
    virtual void cycle(void* portBuffer, std::uint32_t frames, const Timing& timing) = 0;
    // A connection to the port went away (JACK's notification thread): held notes end.
    virtual void portDisconnected() = 0;
    // JACK's shutdown thread, while a last cycle may still run: held notes end.
    virtual void serverGone() = 0;
    // The client was opened again (a server that came back): cycles start afresh.
    virtual void clientOpened() = 0;

protected:
    ~JackCycleMidi() = default;
};

}  // namespace ks

#pragma once
#include <atomic>

#include "sound/pulse/PulseStreamBackend.h"
#include "sound/sdl/SdlStreamBackend.h"

namespace ks {

// The desktop's sound: a PulseAudio server (PipeWire's included) straight through its own
// client library, which costs the fewest wake-ups a block; any other output through SDL (ALSA,
// or the driver named in SDL_AUDIODRIVER, as the tests' disk and dummy drivers). Chosen afresh
// at each start-up, so a server that comes back after SDL took over is used again.
class DesktopStreamBackend : public AudioStreamBackend {
public:
    bool startUp() override;
    void shutDown() override;
    Opened open(int rate, int frames, Render render, void* user) override;
    void close(std::uint32_t id) override;
    bool stopped(std::uint32_t id) override;
    double queueMs() const override;

    // False when SDL_AUDIODRIVER names another driver than the server's.
    static bool serverWanted();

private:
    PulseStreamBackend pulse_;
    SdlStreamBackend sdl_;
    std::atomic<AudioStreamBackend*> active_{nullptr};  // read by queueMs() from any thread
};

}  // namespace ks

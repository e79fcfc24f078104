#pragma once
#include "sound/sdl/AudioStreamBackend.h"

namespace ks {

// SDL2's audio subsystem as the device's backend: one output stream at a time.
class SdlStreamBackend : public AudioStreamBackend {
public:
    bool startUp() override;
    void shutDown() override;
    Opened open(int rate, int frames, Render render, void* user) override;
    void close(std::uint32_t id) override;
    bool stopped(std::uint32_t id) override;

    // The queue, in ms, that a sound server is asked to keep for a stream of `frames`-frame
    // blocks (PulseAudio's whole latency for the stream: its buffer and the sink's). The user's
    // own PULSE_LATENCY_MSEC wins.
    static int serverLatencyMs(int frames);

private:
    static void callback(void* self, std::uint8_t* stream, int len);

    Render render_ = nullptr;
    void* user_ = nullptr;
    bool up_ = false;
};

}  // namespace ks

#pragma once
#include <cstdint>
#include <string>

namespace ks {

// The platform calls that keep one output stream: SDL's audio subsystem in the program, a
// stand-in in tests (one whose open blocks, as a sound server that never answers). Not
// thread-safe: the device makes every call under one lock, so one thread at a time uses it.
class AudioStreamBackend {
public:
    // Fills `frames` with sound; called on the stream's own thread.
    using Render = void (*)(void* user, std::int16_t* out, int frames);
    struct Opened {
        std::uint32_t id = 0;  // 0: no stream
        int frames = 0;        // the buffer size obtained
        std::string driver;
    };

    virtual ~AudioStreamBackend() = default;
    // Starts the subsystem (after `shutDown`, afresh). False: there is none.
    virtual bool startUp() = 0;
    virtual void shutDown() = 0;
    // Opens and unpauses a stream of `frames` frames at `rate` Hz, mono, signed 16 bit.
    virtual Opened open(int rate, int frames, Render render, void* user) = 0;
    // After this returns, `render` is never called again for the stream.
    virtual void close(std::uint32_t id) = 0;
    // True when the stream no longer plays (its server went away).
    virtual bool stopped(std::uint32_t id) = 0;
    // What the server holds ahead of a new block and plays after it, in ms, as it last said;
    // -1 when it does not say. From any thread.
    virtual double queueMs() const { return -1; }
};

}  // namespace ks

#pragma once
#include <atomic>
#include <cstdint>

#include "sound/sdl/AudioStreamBackend.h"

struct pa_context;
struct pa_stream;
struct pa_threaded_mainloop;

namespace ks {

// One playback stream straight on a PulseAudio server (or PipeWire's PulseAudio service),
// rendered as the server asks for it: the server's request wakes the client's thread once for
// each block, where a general-purpose audio layer polls its connection several times a block.
// The stream is asked for a queue of `serverLatencyMs` and is written `frames` frames at a time.
// Not thread-safe: as every backend, it is called under the device's lock.
class PulseStreamBackend : public AudioStreamBackend {
public:
    // How long a server has to answer a connection or a new stream before it counts as absent.
    static constexpr int kAnswerMs = 2000;

    ~PulseStreamBackend() override;
    bool startUp() override;
    void shutDown() override;
    Opened open(int rate, int frames, Render render, void* user) override;
    void close(std::uint32_t id) override;
    bool stopped(std::uint32_t id) override;
    double queueMs() const override;

private:
    static void onWritable(pa_stream* stream, std::size_t bytes, void* self);
    static void onContextState(pa_context* context, void* self);
    static void onStreamState(pa_stream* stream, void* self);
    static void onLatency(pa_stream* stream, void* self);
    void closeStream();  // with the loop's lock held
    // With the loop's lock held: waits for `ready` to return 1 (true) or -1 (false) up to kAnswerMs.
    template <typename State>
    bool answered(State state);

    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    std::uint32_t streamId_ = 0;
    std::uint32_t nextId_ = 1;
    std::atomic<bool> contextGone_{false}, streamGone_{false};  // told by the loop's thread
    std::atomic<std::int64_t> latencyUs_{-1};                    // likewise
    int frames_ = 0;
    Render render_ = nullptr;
    void* user_ = nullptr;
};

}  // namespace ks

#include "sound/pulse/PulseStreamBackend.h"

#include <pulse/pulseaudio.h>

#include <chrono>
#include <thread>

#include "sound/sdl/SdlStreamBackend.h"

namespace ks {
namespace {

constexpr const char* kClientName = "Kreidon Synth 3";

// 1: ready, -1: never will be, 0: not yet.
int contextAnswer(pa_context* c) {
    const pa_context_state_t s = pa_context_get_state(c);
    if (s == PA_CONTEXT_READY) return 1;
    return PA_CONTEXT_IS_GOOD(s) ? 0 : -1;
}

int streamAnswer(pa_stream* st) {
    const pa_stream_state_t s = pa_stream_get_state(st);
    if (s == PA_STREAM_READY) return 1;
    return PA_STREAM_IS_GOOD(s) ? 0 : -1;
}

}  // namespace

PulseStreamBackend::~PulseStreamBackend() { shutDown(); }

// The loop's thread runs the connection meanwhile; a server that accepts and never answers
// is given up after kAnswerMs, as one that is not there.
template <typename State>
bool PulseStreamBackend::answered(State state) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerMs);
    for (;;) {
        const int answer = state();
        if (answer != 0) return answer > 0;
        if (std::chrono::steady_clock::now() > giveUp) return false;
        pa_threaded_mainloop_unlock(loop_);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        pa_threaded_mainloop_lock(loop_);
    }
}

bool PulseStreamBackend::startUp() {
    if (context_) return !contextGone_.load();
    loop_ = pa_threaded_mainloop_new();
    if (!loop_) return false;
    pa_threaded_mainloop_set_name(loop_, "PulseOutput");  // before it starts, or it keeps the library's name
    context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), kClientName);
    if (!context_) {
        shutDown();
        return false;
    }
    contextGone_.store(false);
    pa_context_set_state_callback(context_, &PulseStreamBackend::onContextState, this);
    // No server of our own is started: the desktop's is used, or none.
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
        pa_threaded_mainloop_start(loop_) < 0) {
        shutDown();
        return false;
    }
    pa_threaded_mainloop_lock(loop_);
    const bool ready = answered([this] { return contextAnswer(context_); });
    pa_threaded_mainloop_unlock(loop_);
    if (!ready) shutDown();
    return ready;
}

void PulseStreamBackend::shutDown() {
    if (!loop_) return;
    pa_threaded_mainloop_lock(loop_);
    closeStream();
    if (context_) {
        pa_context_set_state_callback(context_, nullptr, nullptr);
        pa_context_disconnect(context_);
        pa_context_unref(context_);
        context_ = nullptr;
    }
    pa_threaded_mainloop_unlock(loop_);
    pa_threaded_mainloop_stop(loop_);
    pa_threaded_mainloop_free(loop_);
    loop_ = nullptr;
}

AudioStreamBackend::Opened PulseStreamBackend::open(int rate, int frames, Render render, void* user) {
    Opened opened;
    if (!context_ || contextGone_.load() || frames <= 0) return opened;
    pa_threaded_mainloop_lock(loop_);
    closeStream();
    const pa_sample_spec spec{PA_SAMPLE_S16NE, static_cast<std::uint32_t>(rate), 1};
    stream_ = pa_stream_new(context_, kClientName, &spec, nullptr);
    if (!stream_) {
        pa_threaded_mainloop_unlock(loop_);
        return opened;
    }
    frames_ = frames;
    render_ = render;
    user_ = user;
    streamGone_.store(false);
    // The server keeps the queue asked for in all (its buffer and the sink's) and asks for
    // sound a block at a time; where it starts playing is its own choice.
    const auto blockBytes = static_cast<std::uint32_t>(frames) * sizeof(std::int16_t);
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.tlength = static_cast<std::uint32_t>(
        pa_usec_to_bytes(static_cast<pa_usec_t>(SdlStreamBackend::serverLatencyMs(frames)) * 1000, &spec));
    attr.prebuf = static_cast<std::uint32_t>(-1);
    attr.minreq = blockBytes;
    attr.fragsize = static_cast<std::uint32_t>(-1);
    pa_stream_set_state_callback(stream_, &PulseStreamBackend::onStreamState, this);
    pa_stream_set_write_callback(stream_, &PulseStreamBackend::onWritable, this);
    pa_stream_set_latency_update_callback(stream_, &PulseStreamBackend::onLatency, this);
    latencyUs_.store(-1);
    // The server's timing, about once a second, tells what it holds for the stream.
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_AUTO_TIMING_UPDATE);
    const bool ready =
        pa_stream_connect_playback(stream_, nullptr, &attr, flags, nullptr, nullptr) == 0 &&
        answered([this] { return streamAnswer(stream_); });
    if (!ready) closeStream();
    pa_threaded_mainloop_unlock(loop_);
    if (!ready) return opened;
    streamId_ = nextId_++;
    opened.id = streamId_;
    opened.frames = frames;
    opened.driver = "pulseaudio";
    return opened;
}

void PulseStreamBackend::close(std::uint32_t id) {
    if (!loop_ || id == 0 || id != streamId_) return;
    pa_threaded_mainloop_lock(loop_);
    closeStream();
    pa_threaded_mainloop_unlock(loop_);
}

// The loop's thread calls back under the loop's lock, so once the callbacks are cleared
// under it, nothing renders for the stream any more.
void PulseStreamBackend::closeStream() {
    if (!stream_) return;
    pa_stream_set_write_callback(stream_, nullptr, nullptr);
    pa_stream_set_state_callback(stream_, nullptr, nullptr);
    pa_stream_set_latency_update_callback(stream_, nullptr, nullptr);
    pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
    stream_ = nullptr;
    streamId_ = 0;
}

bool PulseStreamBackend::stopped(std::uint32_t id) {
    return id == 0 || id != streamId_ || contextGone_.load() || streamGone_.load();
}

void PulseStreamBackend::onContextState(pa_context* context, void* self) {
    if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context)))
        static_cast<PulseStreamBackend*>(self)->contextGone_.store(true);
}

double PulseStreamBackend::queueMs() const {
    const std::int64_t us = latencyUs_.load();
    return us < 0 ? -1 : static_cast<double>(us) / 1000.0;
}

// The stream's whole latency: what the server holds for it and the sink's own, when a block
// has just been written.
void PulseStreamBackend::onLatency(pa_stream* stream, void* self) {
    pa_usec_t us = 0;
    int negative = 0;
    if (pa_stream_get_latency(stream, &us, &negative) == 0 && !negative)
        static_cast<PulseStreamBackend*>(self)->latencyUs_.store(static_cast<std::int64_t>(us));
}

void PulseStreamBackend::onStreamState(pa_stream* stream, void* self) {
    if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream)))
        static_cast<PulseStreamBackend*>(self)->streamGone_.store(true);
}

// On the loop's thread, as the server asks: whole blocks straight into the server's memory.
void PulseStreamBackend::onWritable(pa_stream* stream, std::size_t bytes, void* self) {
    auto* b = static_cast<PulseStreamBackend*>(self);
    const std::size_t blockBytes = static_cast<std::size_t>(b->frames_) * sizeof(std::int16_t);
    while (bytes >= blockBytes) {
        void* data = nullptr;
        std::size_t size = blockBytes;
        if (pa_stream_begin_write(stream, &data, &size) < 0 || !data) return;
        if (size < blockBytes) {
            pa_stream_cancel_write(stream);
            return;
        }
        b->render_(b->user_, static_cast<std::int16_t*>(data), b->frames_);
        if (pa_stream_write(stream, data, blockBytes, nullptr, 0, PA_SEEK_RELATIVE) < 0) return;
        bytes -= blockBytes;
    }
}

}  // namespace ks

#include "sound/jack/JackAudioDevice.h"

#include <jack/jack.h>
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace ks {
namespace {

void silent(const char*) {}

std::int64_t steadyNs() { return std::chrono::steady_clock::now().time_since_epoch().count(); }

constexpr auto kWatchEvery = std::chrono::milliseconds(50);
constexpr auto kReopenEvery = std::chrono::milliseconds(500);
// A change of connections is read once the server has told all of it: a sink that goes takes
// its connections first and its ports a moment later, and a port still there then was
// disconnected by the user.
constexpr std::int64_t kSettleNs = 200'000'000;
constexpr const char* kLatencyVariable = "PIPEWIRE_LATENCY";

// PipeWire's JACK runs a client at the latency it asks for as it opens (the graph takes the
// shortest any client asks); a JACK server of its own ignores it. The user's own setting wins.
// Set once, on the window's thread, before any thread of the device runs.
void askForPeriod(int frames) {
    if (std::getenv(kLatencyVariable)) return;
    const std::string latency = std::to_string(frames) + "/48000";
    setenv(kLatencyVariable, latency.c_str(), 0);
}

bool contains(const std::vector<std::string>& v, const std::string& s) { return std::find(v.begin(), v.end(), s) != v.end(); }

// Opens a client without starting a server, and without libjack's complaints on stderr when
// none runs: no server is no fault here.
jack_client_t* openQuietly(const std::string& name) {
    jack_set_error_function(&silent);
    jack_set_info_function(&silent);
    jack_status_t status{};
    return jack_client_open(name.c_str(), JackNoStartServer, &status);
}

}  // namespace

// What the fallback renders: the engine, whenever the sound is not on JACK and the gate is open.
class JackAudioDevice::FallbackSource : public AudioSource {
public:
    explicit FallbackSource(JackAudioDevice& device) : device_(device) {}
    void render(std::int16_t* out, int frames) override {
        if (device_.onJack_.load(std::memory_order_acquire) || !device_.gate_.enter()) {
            std::memset(out, 0, sizeof(std::int16_t) * static_cast<std::size_t>(frames));
            return;
        }
        device_.source_->render(out, frames);
        device_.gate_.leave();
    }

private:
    JackAudioDevice& device_;
};

JackAudioDevice::JackAudioDevice(Fallback fallback, std::string clientName)
    : makeFallback_(std::move(fallback)), name_(std::move(clientName)), fallbackSource_(std::make_unique<FallbackSource>(*this)) {}

JackAudioDevice::~JackAudioDevice() { close(); }

bool JackAudioDevice::serverRuns() {
    jack_client_t* probe = openQuietly("ks-probe");
    if (!probe) return false;
    jack_client_close(probe);
    return true;
}

void JackAudioDevice::setConnections(Connections ports) {
    std::lock_guard<std::mutex> lock(clientLock_);
    wanted_ = std::move(ports);
}

JackAudioDevice::Connections JackAudioDevice::keptConnections() const {
    std::lock_guard<std::mutex> lock(clientLock_);
    return wanted_;
}

void JackAudioDevice::onConnectionsChanged(std::function<void()> changed) {
    std::lock_guard<std::mutex> lock(changedLock_);
    changed_ = std::move(changed);
}

void JackAudioDevice::setPeriod(int frames) { asked_ = std::clamp(frames, 16, kMaxPeriod); }

void JackAudioDevice::setMidi(JackCycleMidi* midi) {
    std::lock_guard<std::mutex> lock(clientLock_);
    midi_ = midi;
    if (client_) {
        if (midi) midi->clientOpened();
        liveMidi_.store(midi, std::memory_order_seq_cst);
    }
    // A callback that took the reader before may still be inside it: it is out within a cycle.
    while (midiBusy_.load(std::memory_order_seq_cst) != 0) std::this_thread::yield();
}

JackCycleMidi* JackAudioDevice::enterMidi() {
    midiBusy_.fetch_add(1, std::memory_order_seq_cst);
    JackCycleMidi* midi = liveMidi_.load(std::memory_order_seq_cst);
    if (!midi) midiBusy_.fetch_sub(1, std::memory_order_release);
    return midi;
}

void JackAudioDevice::leaveMidi() { midiBusy_.fetch_sub(1, std::memory_order_release); }

bool JackAudioDevice::open(AudioSource* source) {
    if (released_.load() || !source) return false;
    if (opened_.load()) return true;
    source_ = source;
    askForPeriod(asked_);
    bool onServer = false;
    {
        std::lock_guard<std::mutex> lock(clientLock_);
        onServer = openClient();
    }
    if (!onServer) {
        if (!makeFallback_) return false;
        startFallback();
        if (!fallback_) return false;
    }
    opened_.store(true);
    upkeep_ = std::thread([this] { upkeep(); });
    return true;
}

bool JackAudioDevice::openClient() {
    jack_client_t* client = openQuietly(name_);
    if (!client) return false;
    serverRealTime_.store(jack_is_realtime(client) != 0);
    const auto rate = static_cast<int>(jack_get_sample_rate(client));
    auto stream = std::make_unique<ResampledStream>(rate, kMaxPeriod);
    jack_port_t* midi = jack_port_register(client, kMidiPortName, JACK_DEFAULT_MIDI_TYPE, JackPortIsInput | JackPortIsTerminal, 0);
    jack_port_t* left = jack_port_register(client, kLeftPortName, JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput | JackPortIsTerminal, 0);
    jack_port_t* right = jack_port_register(client, kRightPortName, JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput | JackPortIsTerminal, 0);
    if (!stream->ok() || !midi || !left || !right || jack_set_process_callback(client, &JackAudioDevice::process, this) != 0 ||
        jack_set_xrun_callback(client, &JackAudioDevice::xrun, this) != 0 ||
        jack_set_thread_init_callback(client, &JackAudioDevice::threadStarts, this) != 0 ||
        jack_set_port_connect_callback(client, &JackAudioDevice::portConnect, this) != 0 ||
        jack_set_port_registration_callback(client, &JackAudioDevice::portRegistered, this) != 0 ||
        jack_set_buffer_size_callback(client, &JackAudioDevice::bufferSize, this) != 0 ||
        jack_set_latency_callback(client, [](jack_latency_callback_mode_t mode, void* self) { latency(mode, self); }, this) != 0) {
        jack_client_close(client);
        return false;
    }
    jack_on_shutdown(client, &JackAudioDevice::shutdown, this);
    client_ = client;
    standing_ = false;
    userEmptied_ = false;
    standIn_ = {};
    midiPort_ = midi;
    out_[0] = left;
    out_[1] = right;
    stream_ = std::move(stream);
    rate_.store(rate);
    period_.store(static_cast<int>(jack_get_buffer_size(client)));
    delay_.store(stream_->delayFrames());
    converterDelay_.store(stream_->resampler().delayFrames());
    serverGone_.store(false);
    if (midi_) midi_->clientOpened();
    liveMidi_.store(midi_, std::memory_order_release);
    source_->pacedByDevice(true);
    onJack_.store(true, std::memory_order_release);
    if (jack_activate(client) != 0) {
        closeClient();
        return false;
    }
    connectPorts();
    announceLatency();
    return true;
}

void JackAudioDevice::closeClient() {
    if (!client_) return;
    onJack_.store(false, std::memory_order_release);
    jack_deactivate(client_);
    jack_client_close(client_);  // no callback runs after this
    liveMidi_.store(nullptr, std::memory_order_seq_cst);
    client_ = nullptr;
    midiPort_ = nullptr;
    out_[0] = out_[1] = nullptr;
    if (source_) source_->pacedByDevice(false);
}

bool JackAudioDevice::portExists(const std::string& name) const { return jack_port_by_name(client_, name.c_str()) != nullptr; }

// Each output to those of its wanted ports that are there; while none is, to the system's
// playback ports in their stead, once nothing else holds the outputs.
void JackAudioDevice::connectPorts() {
    if (!client_) return;
    bool anyWanted = false;
    for (int i = 0; i < 2; ++i) {
        for (const std::string& port : wanted_[i]) {
            if (!portExists(port)) continue;
            anyWanted = true;
            if (!jack_port_connected_to(out_[i], port.c_str())) jack_connect(client_, jack_port_name(out_[i]), port.c_str());
        }
    }
    if (anyWanted) {
        if (standing_) {
            for (int i = 0; i < 2; ++i)
                for (const std::string& port : standIn_[i])
                    if (!contains(wanted_[i], port)) jack_disconnect(client_, jack_port_name(out_[i]), port.c_str());
            standing_ = false;
            standIn_ = {};
        }
        return;
    }
    // The user's own choice of no connection stands until the next client.
    if (userEmptied_ || jack_port_connected(out_[0]) > 0 || jack_port_connected(out_[1]) > 0) return;
    const char** playback = jack_get_ports(client_, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsPhysical | JackPortIsInput);
    if (!playback) return;
    if (playback[0]) {
        standIn_ = {std::vector<std::string>{playback[0]}, std::vector<std::string>{playback[1] ? playback[1] : playback[0]}};
        for (int i = 0; i < 2; ++i) jack_connect(client_, jack_port_name(out_[i]), standIn_[i][0].c_str());
        standing_ = true;
    }
    jack_free(playback);
}

// After the user connected or disconnected an output: what is connected now is what is wanted,
// and a wanted port that went away (rather than being disconnected) stays wanted.
void JackAudioDevice::connectionsChanged() {
    {
        std::lock_guard<std::mutex> lock(clientLock_);
        if (!client_) return;
        Connections now;
        for (int i = 0; i < 2; ++i) {
            if (const char** to = jack_port_get_connections(out_[i])) {
                for (int k = 0; to[k]; ++k) now[i].emplace_back(to[k]);
                jack_free(to);
            }
        }
        if (standing_) {
            // Stand-in ports that went away with their sink are no choice of the user's.
            bool moved = false;
            for (int i = 0; i < 2; ++i) {
                for (const std::string& port : now[i]) moved = moved || !contains(standIn_[i], port);
                for (const std::string& port : standIn_[i]) moved = moved || (!contains(now[i], port) && portExists(port));
            }
            if (!moved) return;
        }
        Connections kept = now;
        for (int i = 0; i < 2; ++i)
            for (const std::string& port : wanted_[i])
                if (!contains(kept[i], port) && !portExists(port)) kept[i].push_back(port);
        standing_ = false;
        standIn_ = {};
        userEmptied_ = kept[0].empty() && kept[1].empty();
        if (kept == wanted_) return;
        wanted_ = std::move(kept);
    }
    std::lock_guard<std::mutex> lock(changedLock_);
    if (changed_) changed_();
}

JackAudioDevice::Connections JackAudioDevice::connections() const {
    std::lock_guard<std::mutex> lock(clientLock_);
    Connections ports;
    if (!client_) return ports;
    for (int i = 0; i < 2; ++i) {
        if (const char** to = jack_port_get_connections(out_[i])) {
            for (int k = 0; to[k]; ++k) ports[i].emplace_back(to[k]);
            jack_free(to);
        }
    }
    return ports;
}

int JackAudioDevice::playbackLatencyFrames() const {
    std::lock_guard<std::mutex> lock(clientLock_);
    if (!client_) return 0;
    jack_nframes_t most = 0;
    for (jack_port_t* out : out_) {
        jack_latency_range_t range{};
        jack_port_get_latency_range(out, JackPlaybackLatency, &range);
        most = std::max(most, range.max);
    }
    return static_cast<int>(most);
}

int JackAudioDevice::process(std::uint32_t frames, void* arg) {
    auto* self = static_cast<JackAudioDevice*>(arg);
    auto* left = static_cast<float*>(jack_port_get_buffer(self->out_[0], frames));
    auto* right = static_cast<float*>(jack_port_get_buffer(self->out_[1], frames));
    ResampledStream& stream = *self->stream_;
    if (!self->onJack_.load(std::memory_order_acquire) || static_cast<int>(frames) > stream.maxPeriod() ||
        !self->gate_.enter()) {
        std::fill(left, left + frames, 0.0f);
        std::fill(right, right + frames, 0.0f);
        return 0;
    }
    // The cycle's first frame is heard delayFrames() later as the engine's frame `first`: the
    // window's events of the cycle before, and the MIDI events of this one, land from there.
    const double first = stream.sourceFrameFor(stream.framesOut());
    const double ratio = stream.resampler().ratio();
    self->source_->periodStarts(steadyNs(), static_cast<std::int64_t>(std::floor(first)),
                                static_cast<int>(std::ceil(frames / ratio)));
    if (JackCycleMidi* midi = self->enterMidi()) {
        const JackCycleMidi::Timing timing{static_cast<std::int64_t>(std::floor(first * 1e9 / ResampledStream::kInRate)),
                                           1e9 / stream.outRate()};
        midi->cycle(jack_port_get_buffer(self->midiPort_, frames), frames, timing);
        self->leaveMidi();
    }
    stream.pull(*self->source_, left, static_cast<int>(frames));
    std::copy(left, left + frames, right);
    self->gate_.leave();
    self->cycles_.fetch_add(1, std::memory_order_relaxed);
    return 0;
}

// A server that runs without real-time scheduling gives its clients' threads none either: the
// thread that renders asks for it itself, where the system allows, as the desktop stream's does.
// Once, as the thread starts, outside the cycle.
void JackAudioDevice::threadStarts(void* arg) {
    auto* self = static_cast<JackAudioDevice*>(arg);
    if (self->serverRealTime_.load()) return;
    sched_param param{};
    param.sched_priority = sched_get_priority_min(SCHED_FIFO) + 10;
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
}

int JackAudioDevice::xrun(void* arg) {
    static_cast<JackAudioDevice*>(arg)->xruns_.fetch_add(1, std::memory_order_relaxed);
    return 0;
}

void JackAudioDevice::shutdown(void* arg) {
    // JACK's own thread, while a last cycle may still run: the upkeep thread does the rest.
    auto* self = static_cast<JackAudioDevice*>(arg);
    self->onJack_.store(false, std::memory_order_release);
    if (JackCycleMidi* midi = self->enterMidi()) {
        self->liveMidi_.store(nullptr, std::memory_order_seq_cst);
        midi->serverGone();
        self->leaveMidi();
    }
    self->serverGone_.store(true);
    self->wake_.notify_all();
}

void JackAudioDevice::wakeUpkeep() {
    {
        std::lock_guard<std::mutex> lock(wakeLock_);
    }
    wake_.notify_all();
}

// JACK's notification thread: no call back into the server from here, the upkeep connects.
// A port that goes may leave the outputs connected to nothing (a stand-in sink that WirePlumber
// removes once a card's sink is there), one that comes may be wanted.
void JackAudioDevice::portRegistered(std::uint32_t /*port*/, int /*registered*/, void* arg) {
    auto* self = static_cast<JackAudioDevice*>(arg);
    self->portsAppeared_.store(true);
    self->wakeUpkeep();
}

int JackAudioDevice::bufferSize(std::uint32_t frames, void* arg) {
    static_cast<JackAudioDevice*>(arg)->period_.store(static_cast<int>(frames));
    return 0;
}

// PipeWire's JACK calls this on its loop's thread, where setting a port's latency waits for a
// lock that a connection made meanwhile holds: the upkeep thread sets it.
void JackAudioDevice::latency(int /*mode*/, void* arg) {
    auto* self = static_cast<JackAudioDevice*>(arg);
    self->latencyDue_.store(true);
    self->wakeUpkeep();
}

// The output ports' sound is the MIDI port's (or the window's) delayFrames() later: other
// clients see that delay on the output ports' capture latency, and on the MIDI port's playback
// latency ahead of what follows the outputs.
void JackAudioDevice::announceLatency() {
    if (!client_ || !midiPort_) return;
    const auto own = static_cast<jack_nframes_t>(std::lround(delay_.load()));
    jack_latency_range_t range{};
    jack_port_get_latency_range(midiPort_, JackCaptureLatency, &range);
    range.min += own;
    range.max += own;
    for (jack_port_t* out : out_) jack_port_set_latency_range(out, JackCaptureLatency, &range);
    jack_latency_range_t after{};
    range.min = UINT32_MAX;
    range.max = 0;
    for (jack_port_t* out : out_) {
        jack_port_get_latency_range(out, JackPlaybackLatency, &after);
        range.min = std::min(range.min, after.min);
        range.max = std::max(range.max, after.max);
    }
    range.min += own;
    range.max += own;
    jack_port_set_latency_range(midiPort_, JackPlaybackLatency, &range);
}

void JackAudioDevice::portConnect(std::uint32_t a, std::uint32_t b, int connected, void* arg) {
    auto* self = static_cast<JackAudioDevice*>(arg);
    if (!self->client_ || !self->midiPort_) return;
    const jack_port_t* pa = jack_port_by_id(self->client_, a);
    const jack_port_t* pb = jack_port_by_id(self->client_, b);
    for (const jack_port_t* out : self->out_) {
        if (pa == out || pb == out) {
            self->movedAtNs_.store(steadyNs());
            self->connectionsMoved_.store(true);
        }
    }
    if (connected) return;
    if (pa != self->midiPort_ && pb != self->midiPort_) return;
    if (JackCycleMidi* midi = self->enterMidi()) {
        midi->portDisconnected();
        self->leaveMidi();
    }
}

void JackAudioDevice::startFallback() {
    if (fallback_ || !makeFallback_ || released_.load()) return;
    auto device = makeFallback_();
    if (device && device->open(fallbackSource_.get())) fallback_ = std::move(device);
}

void JackAudioDevice::stopFallback() {
    if (!fallback_) return;
    fallback_->releaseBuffer(0);
    fallback_->close();
    fallback_.reset();
}

void JackAudioDevice::upkeep() {
    auto lastAttempt = std::chrono::steady_clock::now();
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(wakeLock_);
            wake_.wait_for(lock, kWatchEvery, [this] {
                return closing_.load() || serverGone_.load() || portsAppeared_.load() || latencyDue_.load();
            });
        }
        if (closing_.load()) return;
        if (portsAppeared_.exchange(false)) {
            std::lock_guard<std::mutex> lock(clientLock_);
            connectPorts();
        }
        if (latencyDue_.exchange(false)) {
            std::lock_guard<std::mutex> lock(clientLock_);
            announceLatency();
        }
        if (connectionsMoved_.load() && steadyNs() - movedAtNs_.load() >= kSettleNs) {
            connectionsMoved_.store(false);
            connectionsChanged();
        }
        if (serverGone_.exchange(false)) {
            {
                std::lock_guard<std::mutex> lock(clientLock_);
                closeClient();
            }
            startFallback();
            fallbacks_.fetch_add(1);
            lastAttempt = std::chrono::steady_clock::now();
            continue;
        }
        if (onJack_.load() || released_.load()) continue;
        const auto now = std::chrono::steady_clock::now();
        if (now - lastAttempt < kReopenEvery) continue;
        lastAttempt = now;
        bool back = false;
        {
            std::lock_guard<std::mutex> lock(clientLock_);
            back = !closing_.load() && openClient();
        }
        if (back) {
            stopFallback();
            returns_.fetch_add(1);
        }
    }
}

bool JackAudioDevice::createBuffer(int index, LoopBuffer* loop) {
    return opened_.load() && index >= 0 && index < 2 && loop != nullptr;
}

void JackAudioDevice::releaseBuffer(int /*index*/) {
    // Nothing renders after this, neither JACK's thread nor the fallback's, and nothing reopens.
    released_.store(true);
    gate_.shut();
}

void JackAudioDevice::close() {
    released_.store(true);
    closing_.store(true);
    gate_.shut();
    {
        std::lock_guard<std::mutex> lock(wakeLock_);
    }
    wake_.notify_all();
    if (upkeep_.joinable()) upkeep_.join();
    {
        std::lock_guard<std::mutex> lock(clientLock_);
        closeClient();
    }
    stopFallback();
}

float JackAudioDevice::cpuLoad() const {
    std::lock_guard<std::mutex> lock(clientLock_);
    return client_ && onJack_.load() ? jack_cpu_load(client_) : 0.0f;
}

std::string JackAudioDevice::clientName() const {
    std::lock_guard<std::mutex> lock(clientLock_);
    return client_ ? jack_get_client_name(client_) : std::string();
}

std::string JackAudioDevice::midiPortName() const {
    std::lock_guard<std::mutex> lock(clientLock_);
    return midiPort_ ? jack_port_name(midiPort_) : std::string();
}

std::string JackAudioDevice::outputPortName(int index) const {
    std::lock_guard<std::mutex> lock(clientLock_);
    return index >= 0 && index < 2 && out_[index] ? jack_port_name(out_[index]) : std::string();
}

}  // namespace ks

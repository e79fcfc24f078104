#include "midi/jack/JackMidiInput.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <chrono>
#include <cstdint>
#include <cstdio>

#include "sound/jack/JackAudioDevice.h"

namespace ks {
namespace {
std::atomic<bool> quietJack{false};
void jackMessage(const char* text) {
    if (!quietJack) std::fprintf(stderr, "JACK: %s\n", text);
}
void silent(const char*) {}

std::int64_t steadyNowNs() { return std::chrono::steady_clock::now().time_since_epoch().count(); }

// The offset from JACK's microsecond clock to the steady clock: JACK's clock read between two
// readings of the steady one. A reading the scheduler interrupted would move every event of
// the cycle by the length of the interruption, so the tightest of a few is kept.
std::int64_t jackToSteadyNs() {
    std::int64_t offset = 0, tightest = INT64_MAX;
    for (int tries = 0; tries < 3 && tightest > 20'000; ++tries) {
        const std::int64_t before = steadyNowNs();
        const auto jackUs = static_cast<std::int64_t>(jack_get_time());
        const std::int64_t after = steadyNowNs();
        if (after - before < tightest) {
            tightest = after - before;
            offset = before + (after - before) / 2 - jackUs * 1000;
        }
    }
    return offset;
}
}  // namespace

bool JackMidiInput::start(const std::string& clientName) {
    if (client_) return true;
    // Without a server libjack complains on stderr; no server is no fault here.
    quietJack = true;
    jack_set_error_function(&jackMessage);
    jack_set_info_function(&silent);
    jack_status_t status{};
    turn_.reset();
    client_ = jack_client_open(clientName.c_str(), JackNoStartServer, &status);
    quietJack = false;
    if (!client_) return false;
    sampleRate_ = static_cast<std::int64_t>(jack_get_sample_rate(client_));
    if (sampleRate_ <= 0) sampleRate_ = 48000;
    port_ = jack_port_register(client_, kPortName, JACK_DEFAULT_MIDI_TYPE, JackPortIsInput | JackPortIsTerminal, 0);
    if (!port_ || jack_set_process_callback(client_, &JackMidiInput::process, this) != 0 ||
        jack_set_port_connect_callback(client_, &JackMidiInput::connectionChanged, this) != 0) {
        stop();
        return false;
    }
    jack_on_shutdown(client_, &JackMidiInput::clientShutDown, this);
    if (jack_activate(client_) != 0) {
        stop();
        return false;
    }
    return true;
}

void JackMidiInput::attach(JackAudioDevice& device) {
    if (client_ || device_) return;
    device_ = &device;
    device.setMidi(this);
}

bool JackMidiInput::running() const { return client_ != nullptr || (device_ && device_->onJack()); }

void JackMidiInput::stop() {
    if (device_) {
        device_->setMidi(nullptr);
        device_ = nullptr;
    }
    if (!client_) return;
    jack_deactivate(client_);
    jack_client_close(client_);
    client_ = nullptr;
    port_ = nullptr;
}

std::string JackMidiInput::portName() const {
    if (device_) return device_->midiPortName();
    return port_ ? jack_port_name(port_) : std::string();
}

template <typename TimeOf>
void JackMidiInput::readPort(void* buffer, TimeOf timeOf) {
    const jack_nframes_t count = jack_midi_get_event_count(buffer);
    for (jack_nframes_t i = 0; i < count; ++i) {
        jack_midi_event_t ev;
        if (jack_midi_event_get(&ev, buffer, i) != 0) continue;
        const std::int64_t t = timeOf(ev.time);
        MidiEvent e;
        for (std::size_t b = 0; b < ev.size; ++b)
            if (parser_.feed(ev.buffer[b], t, e)) mapper_.handle(e);
    }
}

// The device's cycle: the events are played at their own frames on the engine's timeline.
void JackMidiInput::cycle(void* portBuffer, std::uint32_t, const Timing& timing) {
    if (!turn_.tryTake()) return;
    if (disconnected_.exchange(false, std::memory_order_acq_rel)) {
        parser_.reset();
        mapper_.handle({MidiEventKind::AllNotesOff, 0, timing.firstNs});
    }
    readPort(portBuffer, [&timing](jack_nframes_t frame) { return timing.at(frame); });
    turn_.give();
}

void JackMidiInput::serverGone() {
    turn_.takeForGood();
    mapper_.handle({MidiEventKind::AllNotesOff, 0, 0});
}

void JackMidiInput::clientOpened() {
    turn_.reset();
    parser_.reset();
    disconnected_.store(false, std::memory_order_release);
}

int JackMidiInput::process(unsigned nframes, void* arg) {
    auto* self = static_cast<JackMidiInput*>(arg);
    // The offset from JACK's microsecond clock to the steady clock, once a cycle. An
    // event's frame lies in this cycle, but it arrived during the cycle before, while
    // this one was being prepared: its time is its frame's time less one period, which
    // also keeps every time at or before now.
    const std::int64_t steadyNs = steadyNowNs();
    const jack_nframes_t cycleStart = jack_last_frame_time(self->client_);
    const std::int64_t periodNs = static_cast<std::int64_t>(nframes) * 1'000'000'000 / self->sampleRate_;
    const std::int64_t offsetNs = jackToSteadyNs() - periodNs;

    if (!self->turn_.tryTake()) return 0;  // the server is going: its shutdown callback has the mapper
    if (self->disconnected_.exchange(false, std::memory_order_acq_rel)) {
        self->parser_.reset();
        self->mapper_.handle({MidiEventKind::AllNotesOff, 0, steadyNs});
    }

    self->readPort(jack_port_get_buffer(self->port_, nframes), [self, cycleStart, offsetNs](jack_nframes_t frame) {
        return static_cast<std::int64_t>(jack_frames_to_time(self->client_, cycleStart + frame)) * 1000 + offsetNs;
    });
    self->turn_.give();
    return 0;
}

void JackMidiInput::connectionChanged(unsigned a, unsigned b, int connected, void* arg) {
    auto* self = static_cast<JackMidiInput*>(arg);
    if (connected || !self->client_ || !self->port_) return;
    jack_port_t* ours = self->port_;
    const jack_port_t* pa = jack_port_by_id(self->client_, a);
    const jack_port_t* pb = jack_port_by_id(self->client_, b);
    if (pa == ours || pb == ours) self->disconnected_.store(true, std::memory_order_release);
}

void JackMidiInput::clientShutDown(void* arg) {
    // JACK calls this from a thread of its own, while a last cycle may still run: once that
    // cycle is done the mapper is this thread's, and a held note is released from here.
    auto* self = static_cast<JackMidiInput*>(arg);
    self->turn_.takeForGood();
    const std::int64_t now = std::chrono::steady_clock::now().time_since_epoch().count();
    self->mapper_.handle({MidiEventKind::AllNotesOff, 0, now});
}

}  // namespace ks

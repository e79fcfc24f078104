#include "JackMidiSender.h"

#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/ringbuffer.h>

#include <algorithm>
#include <cmath>

namespace ks::test {

bool JackMidiSender::open(const std::string& name) {
    jack_status_t status{};
    client_ = jack_client_open(name.c_str(), JackNoStartServer, &status);
    if (!client_) return false;
    rate_ = static_cast<int>(jack_get_sample_rate(client_));
    port_ = jack_port_register(client_, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    queue_ = jack_ringbuffer_create(1 << 20);
    if (!port_ || !queue_ || jack_set_process_callback(client_, &JackMidiSender::process, this) != 0 ||
        jack_activate(client_) != 0) {
        close();
        return false;
    }
    return true;
}

void JackMidiSender::close() {
    if (client_) jack_client_close(client_);
    client_ = nullptr;
    port_ = nullptr;
    if (queue_) jack_ringbuffer_free(queue_);
    queue_ = nullptr;
}

bool JackMidiSender::connectTo(const std::string& port) {
    return client_ && jack_connect(client_, jack_port_name(port_), port.c_str()) == 0;
}

bool JackMidiSender::disconnectFrom(const std::string& port) {
    return client_ && jack_disconnect(client_, jack_port_name(port_), port.c_str()) == 0;
}

bool JackMidiSender::connectedTo(const std::string& port) const {
    return client_ && jack_port_connected_to(port_, port.c_str()) != 0;
}

bool JackMidiSender::send(const std::vector<std::uint8_t>& bytes) {
    const std::uint32_t size = static_cast<std::uint32_t>(bytes.size());
    if (!queue_ || jack_ringbuffer_write_space(queue_) < sizeof size + size) return false;
    jack_ringbuffer_write(queue_, reinterpret_cast<const char*>(&size), sizeof size);
    jack_ringbuffer_write(queue_, reinterpret_cast<const char*>(bytes.data()), size);
    return true;
}

void JackMidiSender::runClock(double stepMs, double jitterMs) {
    jitterUs_ = jitterMs * 1000;
    pulseUs_ = stepMs > 0 ? stepMs / 6 * 1000 : 0;
}

void JackMidiSender::runFlood(int eventsPerSecond) { floodRate_ = eventsPerSecond; }

int JackMidiSender::process(unsigned nframes, void* arg) {
    auto* self = static_cast<JackMidiSender*>(arg);
    void* buffer = jack_port_get_buffer(self->port_, nframes);
    jack_midi_clear_buffer(buffer);
    // Queued messages first, at frame 0, in order.
    std::uint32_t size = 0;
    while (jack_ringbuffer_read_space(self->queue_) >= sizeof size) {
        jack_ringbuffer_peek(self->queue_, reinterpret_cast<char*>(&size), sizeof size);
        if (jack_ringbuffer_read_space(self->queue_) < sizeof size + size) break;
        jack_ringbuffer_read_advance(self->queue_, sizeof size);
        jack_midi_data_t* out = jack_midi_event_reserve(buffer, 0, size);
        if (out) {
            jack_ringbuffer_read(self->queue_, reinterpret_cast<char*>(out), size);
        } else {
            jack_ringbuffer_read_advance(self->queue_, size);  // too big for one cycle: dropped
        }
    }
    self->writeClock(buffer, nframes, jack_last_frame_time(self->client_));
    self->writeFlood(buffer, nframes);
    ++self->cycles_;
    return 0;
}

void JackMidiSender::writeClock(void* buffer, unsigned nframes, std::uint32_t cycleStart) {
    const double pulseUs = pulseUs_;
    if (pulseUs <= 0) {
        nextPulseUs_ = -1;
        return;
    }
    // The pulses keep time on the system's clock, as a sender on its own sound card
    // would on its card's: a dummy backend's frames do not quite.
    if (nextPulseUs_ < 0) nextPulseUs_ = static_cast<double>(jack_frames_to_time(client_, cycleStart));
    const double jitterUs = jitterUs_;
    // A pulse is late when it was due more than a cycle before this one (a jittered pulse can
    // come up to twice the jitter early against the one it follows).
    const auto lateFrames = static_cast<std::int64_t>(nframes + 2 * jitterUs * rate_ / 1e6);
    const auto stepFrames = static_cast<std::int64_t>(6 * pulseUs * rate_ / 1e6);
    bool restarted = false;
    std::uint32_t lastOffset = 0;
    for (;;) {
        seed_ = seed_ * 1664525u + 1013904223u;
        const double r = (seed_ >> 8) / double(1 << 24) * 2 - 1;
        const auto at = static_cast<jack_time_t>(std::max(0.0, nextPulseUs_ + r * jitterUs));
        const std::int64_t frame = static_cast<std::int64_t>(jack_time_to_frames(client_, at)) - cycleStart;
        if (frame >= static_cast<std::int64_t>(nframes)) break;
        if (frame < -stepFrames) {
            // More than a step behind: the grid starts again at this cycle, once.
            ++late_;
            if (restarted) break;
            restarted = true;
            nextPulseUs_ = static_cast<double>(jack_frames_to_time(client_, cycleStart));
            continue;
        }
        if (frame < -lateFrames) ++late_;
        // Late pulses (before this cycle) go out at its start; events must be in time order.
        const auto offset = static_cast<std::uint32_t>(std::max<std::int64_t>(frame, lastOffset));
        const jack_midi_data_t clock = 0xF8;
        jack_midi_event_write(buffer, offset, &clock, 1);
        lastOffset = offset;
        ++pulses_;
        nextPulseUs_ += pulseUs;
    }
}

void JackMidiSender::writeFlood(void* buffer, unsigned nframes) {
    const int rate = floodRate_;
    if (rate <= 0) return;
    floodDue_ += double(rate) * nframes / rate_;
    // What a misbehaving or very busy sender might send, in turn.
    static const std::vector<std::vector<std::uint8_t>> kinds = [] {
        std::vector<std::vector<std::uint8_t>> k = {
            {0xB0, 7, 100},              // controller flood
            {0xB3, 1, 64},
            {1, 65},                     // running status of the controller above
            {0x80, 40, 0},               // note-off of a note never played
            {0x90, 61, 100},             // a note in the octave...
            {0x80, 61, 0},               // ...and its note-off
            {0x90, 90, 100},             // a note outside the octave
            {0x90, 90, 0},
            {0xE0, 0, 64},               // pitch bend
            {0xD0, 30},                  // channel pressure
            {0xFE},                      // active sensing
            {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7},  // a short system exclusive
            {0xF0, 1, 2, 3},             // one never ended...
            {0x90, 62, 1, 62, 0},        // ...then a note and its note-off in running status
        };
        std::vector<std::uint8_t> longSysex(3000, 0x55);
        longSysex.front() = 0xF0;
        longSysex.back() = 0xF7;
        k.push_back(longSysex);
        return k;
    }();
    unsigned frame = 0;
    while (floodDue_ >= 1) {
        floodDue_ -= 1;
        const auto& m = kinds[static_cast<std::size_t>(floodStep_ % kinds.size())];
        if (jack_midi_event_write(buffer, frame, m.data(), m.size()) != 0) break;  // buffer full
        ++floodStep_;
        ++floodSent_;
        if (frame + 1 < nframes) ++frame;
    }
}

}  // namespace ks::test

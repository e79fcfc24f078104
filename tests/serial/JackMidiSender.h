#pragma once
#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include <jack/ringbuffer.h>

typedef struct _jack_client jack_client_t;
typedef struct _jack_port jack_port_t;

namespace ks::test {

// A JACK client with one MIDI output port, standing for a keyboard or a sequencer:
// sends messages at the next cycle, a MIDI clock on an exact frame grid (with a
// sender's jitter if asked), or a flood of mixed messages at a given rate.
class JackMidiSender {
public:
    JackMidiSender() = default;
    ~JackMidiSender() { close(); }

    bool open(const std::string& name);
    // Gone without a word, as a sender that crashed: no note-off, no disconnect first.
    void close();

    bool connectTo(const std::string& port);
    bool disconnectFrom(const std::string& port);
    // True once the server lists the connection; it carries messages from the cycle after the
    // one that takes the new graph.
    bool connectedTo(const std::string& port) const;
    // Process cycles run so far.
    std::int64_t cycles() const { return cycles_; }

    // Queued and written at the start of the next cycle, in order.
    bool send(std::initializer_list<std::uint8_t> bytes) { return send(std::vector<std::uint8_t>(bytes)); }
    bool send(const std::vector<std::uint8_t>& bytes);

    // Clock pulses, six a step of stepMs, each moved by up to ±jitterMs; 0 stops them.
    void runClock(double stepMs, double jitterMs = 0);
    std::int64_t pulsesSent() const { return pulses_; }
    // Pulses that went out more than a cycle after they were due, bunched with the next ones
    // at the start of a cycle: a JACK server held up by a busy machine runs its cycles late.
    // A sender more than a step behind starts its grid again instead of sending all it owes.
    std::int64_t latePulses() const { return late_; }

    // Mixed messages at eventsPerSecond (system exclusive short and long, running
    // status, controllers, note-offs for notes never played, notes in and outside the
    // octave, each note-on followed by its note-off); 0 stops it.
    void runFlood(int eventsPerSecond);
    std::int64_t floodSent() const { return floodSent_; }

    int sampleRate() const { return rate_; }

private:
    static int process(unsigned nframes, void* self);
    void writeClock(void* buffer, unsigned nframes, std::uint32_t cycleStart);
    void writeFlood(void* buffer, unsigned nframes);

    jack_client_t* client_ = nullptr;
    jack_port_t* port_ = nullptr;
    jack_ringbuffer_t* queue_ = nullptr;
    int rate_ = 48000;

    std::atomic<double> pulseUs_{0};
    std::atomic<double> jitterUs_{0};
    double nextPulseUs_ = -1;  // JACK's time of the next pulse on the grid
    std::uint32_t seed_ = 99;
    std::atomic<std::int64_t> pulses_{0};
    std::atomic<std::int64_t> late_{0};
    std::atomic<std::int64_t> cycles_{0};

    std::atomic<int> floodRate_{0};
    double floodDue_ = 0;
    std::int64_t floodStep_ = 0;
    std::atomic<std::int64_t> floodSent_{0};
};

}  // namespace ks::test

#pragma once
#include <atomic>
#include <string>

#include "midi/CallbackTurn.h"
#include "midi/MidiByteParser.h"
#include "midi/MidiMapper.h"
#include "sound/jack/JackCycleMidi.h"

typedef struct _jack_client jack_client_t;
typedef struct _jack_port jack_port_t;

namespace ks {

class JackAudioDevice;

// A JACK MIDI input port, when a JACK server (or PipeWire's) already runs; the program
// never starts one. Events reach the mapper from JACK's process callback, with the
// time their frame was captured, without a lock or an allocation.
//
// Either a client of its own (start), whose events carry steady clock times, or the port of
// the JACK audio device's client (attach), read in the cycle that renders the sound: there
// each event carries the engine's own time of its frame (EventClock::Timeline).
class JackMidiInput : private JackCycleMidi {
public:
    static constexpr const char* kPortName = "midi_in";

    explicit JackMidiInput(MidiMapper& mapper) : mapper_(mapper) {}
    ~JackMidiInput() { stop(); }
    JackMidiInput(const JackMidiInput&) = delete;
    JackMidiInput& operator=(const JackMidiInput&) = delete;

    // False, silently, when no server runs or it refused the client.
    bool start(const std::string& clientName);
    // Reads the device's MIDI port from now on, while the device plays through JACK.
    void attach(JackAudioDevice& device);
    void stop();

    bool running() const;
    bool attached() const { return device_ != nullptr; }
    // The port's full name, as "client:midi_in"; empty when not running.
    std::string portName() const;

private:
    void cycle(void* portBuffer, std::uint32_t frames, const Timing& timing) override;
    void portDisconnected() override { disconnected_.store(true, std::memory_order_release); }
    void serverGone() override;
    void clientOpened() override;
    // The port's events of a cycle, each at its time from `timeOf(frame)`.
    template <typename TimeOf>
    void readPort(void* buffer, TimeOf timeOf);

    static int process(unsigned nframes, void* self);
    static void connectionChanged(unsigned a, unsigned b, int connected, void* self);
    static void clientShutDown(void* self);

    MidiMapper& mapper_;
    MidiByteParser parser_;
    JackAudioDevice* device_ = nullptr;
    jack_client_t* client_ = nullptr;
    jack_port_t* port_ = nullptr;
    std::int64_t sampleRate_ = 48000;
    // Set by JACK's notification thread when a connection to the port goes away; the
    // process callback then releases the held note.
    std::atomic<bool> disconnected_{false};
    // The parser and the mapper belong to the process callback, and to the shutdown
    // callback once it has run.
    CallbackTurn turn_;
};

}  // namespace ks

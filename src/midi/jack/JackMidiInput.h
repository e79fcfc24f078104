#pragma once
#include <atomic>
#include <string>

#include "midi/CallbackTurn.h"
#include "midi/MidiByteParser.h"
#include "midi/MidiMapper.h"

typedef struct _jack_client jack_client_t;
typedef struct _jack_port jack_port_t;

namespace ks {

// A JACK MIDI input port, when a JACK server (or PipeWire's) already runs; the program
// never starts one. Events reach the mapper from JACK's process callback, with the
// time their frame was captured, without a lock or an allocation.
class JackMidiInput {
public:
    static constexpr const char* kPortName = "midi_in";

    explicit JackMidiInput(MidiMapper& mapper) : mapper_(mapper) {}
    ~JackMidiInput() { stop(); }
    JackMidiInput(const JackMidiInput&) = delete;
    JackMidiInput& operator=(const JackMidiInput&) = delete;

    // False, silently, when no server runs or it refused the client.
    bool start(const std::string& clientName);
    void stop();

    bool running() const { return client_ != nullptr; }
    // The port's full name, as "client:midi_in"; empty when not running.
    std::string portName() const;

private:
    static int process(unsigned nframes, void* self);
    static void connectionChanged(unsigned a, unsigned b, int connected, void* self);
    static void serverGone(void* self);

    MidiMapper& mapper_;
    MidiByteParser parser_;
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

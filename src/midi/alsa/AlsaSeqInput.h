#pragma once
#include <atomic>
#include <string>
#include <thread>

#include "midi/MidiMapper.h"

typedef struct _snd_seq snd_seq_t;

namespace ks {

// The program's ALSA sequencer port: a writable port any keyboard or program can be
// connected to, read on a thread of its own into the mapper.
class AlsaSeqInput {
public:
    explicit AlsaSeqInput(MidiMapper& mapper) : mapper_(mapper) {}
    ~AlsaSeqInput() { stop(); }
    AlsaSeqInput(const AlsaSeqInput&) = delete;
    AlsaSeqInput& operator=(const AlsaSeqInput&) = delete;

    // Opens the sequencer, makes the port named `name` and starts reading. False when
    // there is no sequencer (no /dev/snd/seq) or it refused; nothing is printed here.
    bool start(const std::string& name, const char* device = "default");
    void stop();

    bool running() const { return seq_ != nullptr; }
    int client() const { return client_; }
    int port() const { return port_; }

private:
    void run();

    MidiMapper& mapper_;
    snd_seq_t* seq_ = nullptr;
    int client_ = -1;
    int port_ = -1;
    int wakeFd_ = -1;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace ks

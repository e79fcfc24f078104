#pragma once
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sound/AudioDevice.h"
#include "sound/AudioSource.h"
#include "sound/RenderGate.h"
#include "sound/ResampledStream.h"
#include "sound/jack/JackCycleMidi.h"

typedef struct _jack_client jack_client_t;
typedef struct _jack_port jack_port_t;

namespace ks {

// The output through a JACK server (or PipeWire's), as one client with the MIDI input port
// and a pair of audio output ports carrying the same mono signal. The engine renders inside
// JACK's process callback and its 22050 Hz is converted to the server's rate there, at a
// fixed delay (delayFrames()), which the output ports announce as their latency. Each output
// connects to the ports given for it (the ones the user chose before), or, while none of those
// exists, to the system's playback ports in their stead; the given ports are connected again
// whenever they appear (a sound server's sinks may come back after the client does). What the
// user changes on the server is kept: a port that went away stays wanted, one disconnected
// while it is there does not.
//
// The period asked for reaches PipeWire's JACK as the client's latency; a JACK server of
// its own keeps the period it was started with. Either may change it while the client runs.
//
// A server that goes away hands the sound to a fallback device (SDL) within half a second;
// while it plays, the client is opened again every half second, and when the server answers
// the sound comes back to it. A released device is never opened again.
//
// Threads. The process callback renders only while the gate is open and the client is the
// one that plays; it takes no lock and makes no system call. JACK's shutdown callback only
// raises a flag; the upkeep thread closes the dead client, opens the fallback and the client
// again. The window's thread opens and closes.
class JackAudioDevice : public AudioDevice {
public:
    static constexpr const char* kClientName = "Kreidon Synth 3";
    static constexpr const char* kMidiPortName = "midi_in";
    static constexpr const char* kLeftPortName = "out_left";
    static constexpr const char* kRightPortName = "out_right";
    static constexpr int kMaxPeriod = 8192;
    static constexpr int kDefaultPeriod = 128;
    using Fallback = std::function<std::unique_ptr<AudioDevice>()>;
    // The ports each output connects to, by their full names: [0] out_left's, [1] out_right's.
    using Connections = std::array<std::vector<std::string>, 2>;

    // `fallback` makes the device that plays while no server does (none: silence then).
    explicit JackAudioDevice(Fallback fallback = nullptr, std::string clientName = kClientName);
    ~JackAudioDevice() override;

    // Whether a JACK server answers now (a client opened and closed, no server started).
    static bool serverRuns();

    // The ports to connect the outputs to (none: the system's playback). Before open().
    void setConnections(Connections ports);
    // The ports the outputs are connected to now (empty when none, or not on JACK).
    Connections connections() const;
    // What to keep for the next start: the ports the user left the outputs connected to, and
    // those of them that went away since. What open() was given until the user changes them.
    Connections keptConnections() const;
    // Called on a thread of the device's own when keptConnections() changed; once this returns,
    // the one it replaced is not called any more.
    void onConnectionsChanged(std::function<void()> changed);
    // The period to ask for, in the server's frames; before open().
    void setPeriod(int frames);
    int askedPeriod() const { return asked_; }
    // The delay the server adds after the output ports (the playback ports' latency), in frames.
    int playbackLatencyFrames() const;
    // The MIDI port's reader (null: none), before open() or at any time from the window's thread;
    // once this returns no callback uses the reader it replaced.
    void setMidi(JackCycleMidi* midi);

    // A client on the server, or, when none runs, the fallback while the server is looked for.
    bool open(AudioSource* source) override;
    bool createBuffer(int index, LoopBuffer* loop) override;
    void releaseBuffer(int index) override;
    void close() override;
    bool realTime() const override { return true; }

    // What plays now: true while the sound goes through JACK.
    bool onJack() const { return onJack_.load(); }
    int sampleRate() const { return rate_.load(); }
    int period() const { return period_.load(); }
    // From a frame of a cycle to its sound at the output port: the resampler's delay and the
    // lead it renders ahead, in the server's frames (0 before the first client).
    double delayFrames() const { return delay_.load(); }
    // The part of it that is the resampler's own (the rest: what it renders ahead).
    double converterDelayFrames() const { return converterDelay_.load(); }
    std::string clientName() const;  // as the server named it
    std::string midiPortName() const;
    std::string outputPortName(int index) const;
    // Cycles of the server that came late for the process callback (JACK's xrun count).
    std::int64_t xruns() const { return xruns_.load(); }
    // Times the sound went to the fallback and came back.
    int fallbacks() const { return fallbacks_.load(); }
    int returns() const { return returns_.load(); }
    // The server's DSP load, in percent (0 while not on JACK).
    float cpuLoad() const;
    // Frames rendered too late: events whose frame had already been rendered (never expected).
    std::int64_t cyclesRendered() const { return cycles_.load(); }

private:
    bool openClient();      // the window's thread or the upkeep; under clientLock_
    void closeClient();     // under clientLock_
    void connectPorts();    // under clientLock_
    bool portExists(const std::string& name) const;  // under clientLock_
    void connectionsChanged();  // the upkeep thread
    void announceLatency();     // under clientLock_
    void upkeep();
    void startFallback();
    void stopFallback();
    // The callbacks' hold on the MIDI reader: null, or the reader until leaveMidi().
    JackCycleMidi* enterMidi();
    void leaveMidi();
    static int process(std::uint32_t frames, void* self);
    static int xrun(void* self);
    static void threadStarts(void* self);
    static void shutdown(void* self);
    static void portConnect(std::uint32_t a, std::uint32_t b, int connected, void* self);
    static void portRegistered(std::uint32_t port, int registered, void* self);
    static int bufferSize(std::uint32_t frames, void* self);
    static void latency(int mode, void* self);
    void wakeUpkeep();

    class FallbackSource;

    Fallback makeFallback_;
    std::string name_;
    AudioSource* source_ = nullptr;
    JackCycleMidi* midi_ = nullptr;  // set while no client runs
    std::atomic<JackCycleMidi*> liveMidi_{nullptr};
    std::atomic<int> midiBusy_{0};  // callbacks inside the reader
    RenderGate gate_;

    mutable std::mutex clientLock_;
    jack_client_t* client_ = nullptr;
    jack_port_t* midiPort_ = nullptr;
    jack_port_t* out_[2] = {nullptr, nullptr};
    std::unique_ptr<ResampledStream> stream_;  // for the client's rate; the process callback's
    Connections wanted_;           // what keptConnections() gives
    Connections standIn_;          // the system's ports connected while no wanted port is there
    bool standing_ = false;        // the outputs are on standIn_
    bool userEmptied_ = false;     // the user left the outputs connected to nothing
    int asked_ = kDefaultPeriod;
    std::mutex changedLock_;  // held while changed_ is called or replaced
    std::function<void()> changed_;
    std::atomic<bool> portsAppeared_{false}, connectionsMoved_{false}, latencyDue_{false};
    std::atomic<std::int64_t> movedAtNs_{0};

    std::unique_ptr<FallbackSource> fallbackSource_;
    std::unique_ptr<AudioDevice> fallback_;  // the upkeep thread's

    std::atomic<bool> onJack_{false};
    std::atomic<bool> serverGone_{false};
    std::atomic<bool> serverRealTime_{false};  // the server gives the cycle's thread real-time scheduling itself
    std::atomic<bool> released_{false};
    std::atomic<bool> closing_{false};
    std::atomic<bool> opened_{false};
    std::atomic<int> rate_{0}, period_{0};
    std::atomic<double> delay_{0}, converterDelay_{0};
    std::atomic<std::int64_t> xruns_{0}, cycles_{0};
    std::atomic<int> fallbacks_{0}, returns_{0};
    std::mutex wakeLock_;
    std::condition_variable wake_;
    std::thread upkeep_;
};

}  // namespace ks

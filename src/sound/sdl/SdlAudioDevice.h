#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "sound/AudioDevice.h"
#include "sound/AudioSource.h"
#include "sound/sdl/AudioStreamBackend.h"

namespace ks {

// The default output through SDL2's audio subsystem: 22050 Hz mono, rendered by the source in
// SDL's audio thread. Two threads of its own keep the device up: when the sound server goes
// away one goes on rendering the timeline at the wall clock's pace (steps and lamps go on,
// nothing is heard) while the other opens the output again every half second, so sound comes
// back by itself. The window's thread never waits for a server: closing while an open hangs
// leaves that open to its thread, which closes what it gets and ends. A released device is
// never opened again.
//
// Threads. Every call into SDL's audio subsystem is made under one lock, by the upkeep thread
// (the first open, watching, reopening) or by the window's thread (the close, when no call is in
// the server's hands); SDL wants no two of them at once. SDL's audio thread calls back into
// the source; it takes no lock and renders only while the device's gate is open, so the close
// never waits on it for more than one block, and never on SDL. It and the timeline's thread
// render in turns that each only tries to take: the one that finds the other rendering plays
// silence (SDL's) or leaves the frames to the stream that has begun (the timeline's).
// SDL_CloseAudioDevice joins SDL's audio thread, so no callback ever calls it; an abandoned
// open is closed by the thread that made it.
class SdlAudioDevice : public AudioDevice {
public:
    static constexpr int kRate = 22050;
    static constexpr int kFramesPerBuffer = 256;  // the longest block the device renders

    // The block the stream is opened with: 128 frames (5.8 ms) answers a key soonest; 256
    // frames (11.6 ms) leaves a busy machine twice as long to render each block.
    static constexpr int kShortBlock = 128;
    static constexpr int kLongBlock = kFramesPerBuffer;
    static constexpr int kDefaultFrames = kShortBlock;
    struct Options {
        int frames = kDefaultFrames;  // kShortBlock or kLongBlock; others are taken as the nearer
    };
    // The block size that `frames` stands for: the nearer of the two offered.
    static int validFrames(int frames);

    SdlAudioDevice();
    explicit SdlAudioDevice(Options options);
    // `backend` in place of SDL (tests: a server that hangs, goes away or comes back).
    explicit SdlAudioDevice(std::unique_ptr<AudioStreamBackend> backend);
    SdlAudioDevice(std::unique_ptr<AudioStreamBackend> backend, Options options);
    ~SdlAudioDevice() override;

    // Opens the stream on the upkeep thread. A server that has not answered after a while
    // leaves the device open but lost: the timeline runs, and sound comes when it answers.
    bool open(AudioSource* source) override;
    bool createBuffer(int index, LoopBuffer* loop) override;
    // Nothing renders after this (the timeline stops); never waits on the server.
    void releaseBuffer(int index) override;
    // Closes the stream, or, while an open or reopen is still in the server's hands, leaves
    // the closing to the upkeep thread; returns within kCloseWaitMs either way.
    void close() override;
    bool realTime() const override { return true; }

    static constexpr int kCloseWaitMs = 250;

    // The block asked for, and the one the stream got (0 until it opens).
    int requestedFrames() const;
    int framesPerBuffer() const;
    // What the server holds ahead of a block and plays after it, in ms; -1 when it does not say.
    double serverQueueMs() const;
    std::string driverName() const;
    bool isLost() const;
    int reopenCount() const;
    // How often the timeline was rendered without the device (while the server was away).
    std::int64_t blocksRenderedWhileLost() const;
    // Where the first stream's output begins on the timeline: its first frame is the timeline's
    // frame of this number (0 when the server answered the first open in time; later when the
    // timeline ran on without it; less when the stream gave silence before it took over). -1
    // until the first stream has rendered.
    std::int64_t firstStreamStart() const;
    // Every frame the streams took through their callbacks, sound or silence. A driver that
    // writes what it plays (SDL's disk driver) also writes silence of its own while a stream is
    // opened but not yet started; that silence is what it wrote beyond this.
    std::int64_t framesCalledBack() const;
    // The scheduling the audio thread got on its first callback: a policy such as SCHED_FIFO
    // and its priority; -1 until the first callback.
    int audioThreadPolicy() const;
    int audioThreadPriority() const;

    struct State;  // shared with the threads, which may outlive the device when abandoned

private:
    void startThreads();

    std::shared_ptr<State> state_;
    std::thread upkeep_;  // every SDL call after the first open
    std::thread clock_;   // the timeline while the device is lost
};

}  // namespace ks

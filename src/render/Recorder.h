#pragma once
#include <readerwriterqueue/readerwriterqueue.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "engine/BlockTap.h"
#include "render/AudioFileWriter.h"

namespace ks {

// Records every block the engine renders into a WAV or FLAC file (by the file's suffix).
// The audio thread only copies the samples into preallocated blocks of a lock-free queue; a
// writer thread of the recorder's own takes them from there to the file, so a slow disk never
// holds up the sound. The file is written where the user chose from the start, and the writer
// rewrites its header and pushes it to the disk every half second: a program that dies, even
// by SIGKILL, leaves a playable take of all but the last moments. When the queue is full (the
// disk no longer keeps up) or a write fails (a full disk) the recording stops by itself and
// finishes the file of what was written.
class Recorder : public BlockTap {
public:
    static constexpr int kBlockFrames = 512;        // 23 ms
    static constexpr int kDefaultQueueBlocks = 256;  // 6 s of sound the disk may fall behind by
    // At most this much sound written since the last header update: what a crash may lose,
    // beside the blocks still queued and, in FLAC, the encoder's frame in the making.
    static constexpr int kHeaderUpdateFrames = 11025;  // 0.5 s

    struct Options {
        int queueBlocks = kDefaultQueueBlocks;
        // Runs on the writer thread before each block is written (tests stand in a slow disk).
        std::function<void()> beforeWrite;
    };

    // Null, with the reason in `error`, when the file cannot be made.
    static std::unique_ptr<Recorder> start(const std::string& path, std::string& error, Options options);
    static std::unique_ptr<Recorder> start(const std::string& path, std::string& error) {
        return start(path, error, Options{});
    }
    // Finishes the file if finish() was not called.
    ~Recorder() override;

    // The audio thread: never waits, never allocates.
    void push(const std::int16_t* samples, int frames) override;

    // Once nothing calls push any more (the engine's tap taken away): writes what is still
    // queued and finishes the file. False, with the reason, when the recording stopped by
    // itself or the file could not be finished; the file then keeps what was written before.
    bool finish(std::string& error);

    // Any thread: the recording stopped by itself (finish() waits for its file to be finished
    // and gives the reason).
    bool stoppedByItself() const { return state_.load(std::memory_order_acquire) != State::Recording; }
    std::int64_t framesWritten() const { return framesWritten_.load(std::memory_order_relaxed); }
    const std::string& path() const { return path_; }
    // After finish(): the file is finished, with all or part of the recording.
    bool fileKept() const { return kept_; }

private:
    enum class State { Recording, Overflowed, WriteFailed };
    struct Block {
        std::array<std::int16_t, kBlockFrames> samples;
    };

    Recorder(std::unique_ptr<AudioFileWriter> writer, Options options);
    void writeLoop();
    bool writeBlock(const std::int16_t* samples, int frames);
    bool updateHeader();  // false: the recording stopped by itself
    void stopByItself(State why, const std::string& reason);

    std::string path_;
    std::unique_ptr<AudioFileWriter> writer_;
    Options options_;
    moodycamel::ReaderWriterQueue<Block> queue_;
    std::atomic<State> state_{State::Recording};
    std::atomic<std::int64_t> framesWritten_{0};
    std::int64_t framesInHeader_ = 0;  // the writer thread's

    // The audio thread's block being filled.
    Block filling_{};
    int filled_ = 0;

    // The writer thread.
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopAsked_ = false;  // under mutex_
    std::string failure_;     // written by the writer thread before it ends
    bool finished_ = false;
    bool kept_ = false;       // written by the writer thread or finish(), read after finish()
};

}  // namespace ks

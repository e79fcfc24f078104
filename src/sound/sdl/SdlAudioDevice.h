#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "sound/AudioDevice.h"
#include "sound/AudioSource.h"

namespace ks {

// The default output through SDL2's audio subsystem: 22050 Hz mono, rendered by the source in
// SDL's audio thread. A thread of its own keeps the device up: when the sound server goes away
// it goes on rendering the timeline at the wall clock's pace (steps and lamps go on, nothing is
// heard) and opens the output again every half second, so sound comes back by itself; the
// window's thread never waits for any of it. A released device is never opened again.
class SdlAudioDevice : public AudioDevice {
public:
    static constexpr int kRate = 22050;
    static constexpr int kFramesPerBuffer = 256;

    SdlAudioDevice() = default;
    ~SdlAudioDevice() override;

    bool open(AudioSource* source) override;
    bool createBuffer(int index, LoopBuffer* loop) override;
    void releaseBuffer(int index) override;
    void close() override;
    bool realTime() const override { return true; }

    int framesPerBuffer() const { return obtainedFrames_.load(); }
    std::string driverName() const;
    bool isLost() const;
    int reopenCount() const { return reopens_.load(); }

private:
    bool openStream();
    void closeStream();
    static void callback(void* self, std::uint8_t* stream, int len);
    void upkeep();
    void startUpkeep();
    void stopUpkeep();
    void renderWhileLost(std::int64_t& lastNs);
    void reopen();

    AudioSource* source_ = nullptr;
    std::atomic<std::uint32_t> device_{0};
    bool subsystemUp_ = false;
    std::atomic<int> obtainedFrames_{0};
    mutable std::mutex driverMutex_;
    std::string driver_;
    std::atomic<int> reopens_{0};
    bool released_ = false;

    std::thread upkeep_;
    std::mutex upkeepMutex_;
    std::condition_variable upkeepWake_;
    bool upkeepStop_ = false;
};

}  // namespace ks

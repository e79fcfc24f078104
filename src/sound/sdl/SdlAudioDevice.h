#pragma once
#include <cstdint>
#include <string>

#include "sound/AudioDevice.h"
#include "sound/LoopBuffer.h"

namespace ks {

// The default output through SDL2's audio subsystem: 22050 Hz mono, the two loops
// mixed in the callback. A device lost with its sound server is reopened by maintain().
class SdlAudioDevice : public AudioDevice {
public:
    static constexpr int kRate = 22050;
    static constexpr int kFramesPerBuffer = 256;

    SdlAudioDevice() = default;
    ~SdlAudioDevice() override;

    bool open() override;
    bool createBuffer(int index, LoopBuffer* loop) override;
    void releaseBuffer(int index) override;
    void close() override;
    void maintain() override;

    int framesPerBuffer() const { return obtainedFrames_; }
    std::string driverName() const { return driver_; }
    bool isLost() const;
    int reopenCount() const { return reopens_; }

private:
    bool openStream();
    void closeStream();
    static void callback(void* self, std::uint8_t* stream, int len);

    std::uint32_t device_ = 0;
    bool subsystemUp_ = false;
    int obtainedFrames_ = 0;
    std::string driver_;
    LoopMixer mixer_;
    std::int64_t lastAttemptMs_ = -1000000;
    int reopens_ = 0;
};

}  // namespace ks

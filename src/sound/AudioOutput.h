#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

#include "sound/AudioDevice.h"
#include "sound/AudioSource.h"
#include "sound/CycleWriter.h"
#include "sound/LoopBuffer.h"

namespace ks {

// The two looping one-cycle buffers, oscillator 1 in buffer 0 and oscillator 2 in buffer 1,
// and their mix. The device plays what `source` renders; the source mixes the loops with mix().
class AudioOutput : public CycleWriter {
public:
    explicit AudioOutput(std::unique_ptr<AudioDevice> device);
    ~AudioOutput() override;

    void setSource(AudioSource* source) { source_ = source; }
    // The rendering thread: the next frames of the two loops, each at its own position.
    void mix(std::int16_t* out, int frames) { mixer_.render(out, frames); }

    // Opens the device and both buffers; on failure nothing is left behind.
    bool InitAudio(std::uintptr_t windowHandle);
    // Starts buffer `index` looping. False when it does not exist.
    bool Play(int index);
    bool WriteCycle(int index, const std::uint8_t* data, std::size_t size) override;
    // Drops buffer 0, buffer 1 and the device, in this order.
    void ReleaseAudio();

    bool hasDevice() const { return deviceOpen_; }
    bool hasBuffer(int index) const { return index >= 0 && index < 2 && live_[index].load() != nullptr; }
    AudioDevice* device() { return device_.get(); }

private:
    void releaseBuffer(int index);

    std::unique_ptr<AudioDevice> device_;
    AudioSource* source_ = nullptr;
    LoopMixer mixer_;
    bool deviceOpen_ = false;
    // The loops are made before the device opens, so its thread only ever finds whole ones;
    // the rendering thread reaches them through `live_`, and each is deleted only once the
    // device says nothing renders any more.
    std::array<std::unique_ptr<LoopBuffer>, 2> buffers_;  // window thread only
    std::array<std::atomic<LoopBuffer*>, 2> live_{};
};

}  // namespace ks

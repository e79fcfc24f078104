#include "sound/AudioOutput.h"

namespace ks {

AudioOutput::AudioOutput(std::unique_ptr<AudioDevice> device) : device_(std::move(device)) {}

AudioOutput::~AudioOutput() { ReleaseAudio(); }

bool AudioOutput::InitAudio(std::uintptr_t /*windowHandle*/) {
    if (!device_ || deviceOpen_) return false;
    if (!device_->open(source_)) return false;
    deviceOpen_ = true;
    for (int i = 0; i < 2; ++i) {
        auto loop = std::make_unique<LoopBuffer>();
        if (!device_->createBuffer(i, loop.get())) {
            ReleaseAudio();
            return false;
        }
        mixer_.attach(i, loop.get());
        buffers_[i] = std::move(loop);
    }
    return true;
}

bool AudioOutput::Play(int index) {
    if (!hasBuffer(index)) return false;
    buffers_[index]->play();
    return true;
}

bool AudioOutput::WriteCycle(int index, const std::uint8_t* data, std::size_t size) {
    if (index < 0 || index > 1) return false;        // index out of range
    if (!data || size < LoopBuffer::kBytes) return false;
    if (!buffers_[index]) return false;              // released or never created
    buffers_[index]->write(data);
    return true;
}

void AudioOutput::releaseBuffer(int index) {
    if (!buffers_[index]) return;
    mixer_.attach(index, nullptr);
    if (deviceOpen_) device_->releaseBuffer(index);
    buffers_[index].reset();
}

void AudioOutput::ReleaseAudio() {
    releaseBuffer(0);
    releaseBuffer(1);
    if (deviceOpen_) {
        device_->close();
        deviceOpen_ = false;
    }
}

}  // namespace ks

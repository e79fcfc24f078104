/*
 * Owns the device and the two looping buffers. InitAudio opens the device, then creates buffers 0
 * and 1 and publishes each to the mixer and to live_. WriteCycle copies a cycle into a published
 * loop. ReleaseAudio unpublishes each loop before the device lets it go, and only then deletes it.
 */
#include "sound/AudioOutput.h"

namespace ks {

AudioOutput::AudioOutput(std::unique_ptr<AudioDevice> device) : device_(std::move(device)) {}

AudioOutput::~AudioOutput() { ReleaseAudio(); }

bool AudioOutput::InitAudio(std::uintptr_t /*windowHandle*/) {
    // Fails while the device is already open rather than opening it twice.
    if (!device_ || deviceOpen_) return false;
    std::array<std::unique_ptr<LoopBuffer>, 2> loops{std::make_unique<LoopBuffer>(), std::make_unique<LoopBuffer>()};
    if (!device_->open(source_)) return false;
    deviceOpen_ = true;
    for (int i = 0; i < 2; ++i) {
        // On a refusal, ReleaseAudio undoes buffer 0 if it was made and closes the device; loops
        // not yet moved are freed with the local array.
        if (!device_->createBuffer(i, loops[i].get())) {
            ReleaseAudio();
            return false;
        }
        buffers_[i] = std::move(loops[i]);
        mixer_.attach(i, buffers_[i].get());
        // live_ is set last, so WriteCycle and hasBuffer see a loop only once the mixer holds it.
        live_[i].store(buffers_[i].get(), std::memory_order_release);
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
    // write reads all kBytes bytes, so a shorter cycle is refused.
    if (!data || size < LoopBuffer::kBytes) return false;
    LoopBuffer* loop = live_[index].load(std::memory_order_acquire);
    if (!loop) return false;  // released or never created
    loop->write(data);
    return true;
}

void AudioOutput::releaseBuffer(int index) {
    if (!buffers_[index]) return;
    // Unpublishing first means no new write or render block can pick up the loop that is about to
    // be deleted.
    live_[index].store(nullptr, std::memory_order_release);
    mixer_.attach(index, nullptr);
    // A block that began before may still hold the loop: the device returns once none can.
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

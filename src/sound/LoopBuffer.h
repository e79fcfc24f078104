#pragma once
#include <array>
#include <atomic>
#include <cstdint>

namespace ks {

// One looping 360-byte buffer shared with the audio thread. Every byte is an atomic,
// so a whole-buffer write can land while the loop plays, with no lock and no data
// race: the part after the play position sounds new at once, the rest on the next pass.
class LoopBuffer {
public:
    static constexpr int kBytes = 360;

    LoopBuffer() { for (auto& b : bytes_) b.store(128, std::memory_order_relaxed); }

    void write(const std::uint8_t* data) {
        for (int i = 0; i < kBytes; ++i) bytes_[i].store(data[i], std::memory_order_relaxed);
    }
    std::uint8_t at(int i) const { return bytes_[i].load(std::memory_order_relaxed); }

    void play() { playing_.store(true, std::memory_order_release); }
    bool playing() const { return playing_.load(std::memory_order_acquire); }

private:
    std::array<std::atomic<std::uint8_t>, kBytes> bytes_;
    std::atomic<bool> playing_{false};
};

// Mixes the loops into signed 16-bit samples: the sum of the signed bytes at full
// 8-bit scale, saturated, as a device mixing two buffers would.
class LoopMixer {
public:
    static constexpr int kLoops = 2;
    void attach(int index, LoopBuffer* loop) { loops_[index].store(loop, std::memory_order_release); }
    LoopBuffer* loop(int index) const { return loops_[index].load(std::memory_order_acquire); }

    // Audio thread only.
    void render(std::int16_t* out, int frames);

private:
    std::array<std::atomic<LoopBuffer*>, kLoops> loops_{};
    std::array<int, kLoops> positions_{};  // owned by the audio thread
};

}  // namespace ks

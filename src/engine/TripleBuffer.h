#pragma once
#include <array>
#include <atomic>

namespace ks {

// Hands the newest of a stream of values from one writer thread to one reader thread without
// a lock: the writer never waits, the reader always gets a whole value, the latest published.
template <class T>
class TripleBuffer {
public:
    // Writer: fill back(), then publish() it.
    T& back() { return slots_[back_]; }
    void publish() { back_ = middle_.exchange(back_ | kFresh, std::memory_order_acq_rel) & kIndex; }

    // Reader: take() makes the newest published value front(); false when nothing new came.
    bool take() {
        if (!(middle_.load(std::memory_order_acquire) & kFresh)) return false;
        front_ = middle_.exchange(front_, std::memory_order_acq_rel) & kIndex;
        return true;
    }
    const T& front() const { return slots_[front_]; }

private:
    static constexpr int kIndex = 3, kFresh = 4;
    std::array<T, 3> slots_{};
    int back_ = 0;   // writer's
    int front_ = 1;  // reader's
    std::atomic<int> middle_{2};
};

}  // namespace ks

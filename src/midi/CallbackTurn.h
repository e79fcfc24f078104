#pragma once
#include <atomic>
#include <thread>

namespace ks {

// Hands one mapper between the two threads of a MIDI input that may both reach it: the
// process callback, every cycle, and the server's shutdown callback, once, from a thread of
// its own while a cycle may still run. A cycle only ever tries its turn and skips the cycle's
// events when it cannot have it, so it never waits; the shutdown waits for a cycle in progress
// (which never blocks) and then keeps the turn, so that no later cycle touches the mapper.
class CallbackTurn {
public:
    // The process callback: true when the cycle may use the mapper; it gives the turn back.
    bool tryTake() {
        int expected = kFree;
        return state_.compare_exchange_strong(expected, kTaken, std::memory_order_acquire, std::memory_order_relaxed);
    }
    void give() { state_.store(kFree, std::memory_order_release); }

    // The shutdown callback: the mapper is its own from here on.
    void takeForGood() {
        for (;;) {
            int expected = kFree;
            if (state_.compare_exchange_weak(expected, kFinal, std::memory_order_acquire, std::memory_order_relaxed) ||
                expected == kFinal)
                return;
            std::this_thread::yield();
        }
    }
    // Before the callbacks start again (a new client).
    void reset() { state_.store(kFree, std::memory_order_release); }

private:
    static constexpr int kFree = 0, kTaken = 1, kFinal = 2;
    std::atomic<int> state_{kFree};
};

}  // namespace ks

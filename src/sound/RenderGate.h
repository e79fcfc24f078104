#pragma once
#include <atomic>
#include <thread>

namespace ks {

// Lets rendering threads in until it is shut, then tells the shutting thread when the last
// one is out, with no lock: a renderer only ever passes or turns back, it never waits. Once
// shut() returns, nothing renders again, whatever thread the platform calls back on.
class RenderGate {
public:
    // A renderer: true when it may render; it calls leave() when done.
    bool enter() {
        inside_.fetch_add(1, std::memory_order_seq_cst);
        if (!shut_.load(std::memory_order_seq_cst)) return true;
        inside_.fetch_sub(1, std::memory_order_release);
        return false;
    }
    void leave() { inside_.fetch_sub(1, std::memory_order_release); }

    // Shuts the gate and waits for the renderers inside, each within one block's time.
    void shut() {
        shut_.store(true, std::memory_order_seq_cst);
        while (inside_.load(std::memory_order_acquire) != 0) std::this_thread::yield();
    }

private:
    std::atomic<int> inside_{0};
    std::atomic<bool> shut_{false};
};

}  // namespace ks

#pragma once
#include <chrono>
#include <functional>
#include <thread>

namespace ks::test {

// Waits, without an event loop, up to a deadline far beyond what a quiet machine needs, until
// `done` holds: for what an audio thread does on its own.
inline bool waitUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace ks::test

#pragma once
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <cstdint>
#include <functional>

#include "engine/Synth.h"

namespace ks::test {

// Waits that hold on a busy machine: each waits for progress, not for a stretch of the wall
// clock, and gives up only at a deadline far beyond what a quiet machine needs.

// Runs the event loop until `done` holds, looking every millisecond; false when the
// deadline passed first.
inline bool waitUntil(const std::function<bool()>& done, int deadlineMs = 20000) {
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > deadlineMs) return false;
        QEventLoop loop;
        QTimer::singleShot(1, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// Runs the event loop until the engine has rendered `ms` more milliseconds of sound: time of
// sound, which on a busy machine falls behind the wall clock. False when the engine stopped
// rendering (a generous deadline passed).
inline bool waitForSound(Synth& synth, int ms) {
    synth.pull();
    const std::int64_t until = synth.snapshot().samples + std::int64_t{ms} * SoundEngine::kRate / 1000;
    return waitUntil(
        [&] {
            synth.pull();
            return synth.snapshot().samples >= until;
        },
        30000 + 10 * ms);
}

}  // namespace ks::test

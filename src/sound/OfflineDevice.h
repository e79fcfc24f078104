#pragma once
#include "sound/AudioDevice.h"

namespace ks {

// A device that plays nothing: whoever holds the engine asks it for its frames (offline
// renders, benchmarks, tests).
class OfflineDevice : public AudioDevice {
public:
    bool open(AudioSource*) override { return true; }
    bool createBuffer(int, LoopBuffer*) override { return true; }
    void releaseBuffer(int) override {}
    void close() override {}
};

}  // namespace ks

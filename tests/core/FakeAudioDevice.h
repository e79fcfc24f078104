#pragma once
#include <vector>

#include "sound/AudioDevice.h"
#include "sound/LoopBuffer.h"

namespace ks::test {

// An audio device that records what the audio layer asks of it and can refuse.
struct FakeAudioDevice : AudioDevice {
    bool refuseOpen = false;
    int refuseBuffer = -1;  // index of the buffer creation to refuse
    bool open_ = false;
    LoopBuffer* loops[2] = {nullptr, nullptr};
    std::vector<std::string>* log = nullptr;

    bool open(AudioSource*) override {
        if (refuseOpen) return false;
        open_ = true;
        note("open");
        return true;
    }
    bool createBuffer(int i, LoopBuffer* l) override {
        if (i == refuseBuffer) return false;
        loops[i] = l;
        note("create" + std::to_string(i));
        return true;
    }
    void releaseBuffer(int i) override {
        loops[i] = nullptr;
        note("release" + std::to_string(i));
    }
    void close() override {
        open_ = false;
        note("close");
    }
    void note(const std::string& s) { if (log) log->push_back(s); }
};

}  // namespace ks::test

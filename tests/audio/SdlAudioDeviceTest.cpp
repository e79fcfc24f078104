// The audio thread plays while the UI thread rewrites the loops: run for real through
// SDL's disk driver, which calls the mixing callback on its own thread and records it.
#include <gtest/gtest.h>

#include <SDL.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <unistd.h>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "sound/AudioOutput.h"
#include "sound/sdl/SdlAudioDevice.h"

using namespace ks;

namespace {

std::vector<std::int16_t> readSamples(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::int16_t> out(raw.size() / 2);
    std::memcpy(out.data(), raw.data(), out.size() * 2);
    return out;
}

struct DiskDriver {
    std::string file = "/tmp/ks-audio-test-" + std::to_string(::getpid()) + ".raw";
    DiskDriver() {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    }
    ~DiskDriver() { std::remove(file.c_str()); }
};

}  // namespace

TEST(SdlAudioDevice, OpensWithSmallBuffersAndPlaysTheMixedLoops) {
    DiskDriver disk;
    auto* device = new SdlAudioDevice;
    AudioOutput out{std::unique_ptr<AudioDevice>(device)};
    ASSERT_TRUE(out.InitAudio(0)) << SDL_GetError();
    EXPECT_LE(device->framesPerBuffer(), 256);
    EXPECT_GT(device->framesPerBuffer(), 0);
    out.Play(0);
    out.Play(1);
    std::array<std::uint8_t, 361> a, b;
    a.fill(148);  // +20
    b.fill(118);  // -10
    ASSERT_TRUE(out.WriteCycle(0, a.data(), a.size()));
    ASSERT_TRUE(out.WriteCycle(1, b.data(), b.size()));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    out.ReleaseAudio();
    const auto samples = readSamples(disk.file);
    ASSERT_GT(samples.size(), 1000u);
    EXPECT_EQ(samples.back(), (20 - 10) * 256) << "the two loops are summed";
}

// Cycles written while the loops play: every played sample comes from one of the two cycles
// written, never a torn or foreign value, and the sound changes as the writes land.
TEST(SdlAudioDevice, WholeCycleWritesLandWhilePlayingWithoutTearing) {
    DiskDriver disk;
    AudioOutput out{std::make_unique<SdlAudioDevice>()};
    ASSERT_TRUE(out.InitAudio(0)) << SDL_GetError();
    out.Play(0);
    out.Play(1);
    std::array<std::uint8_t, 361> low, high, silence;
    low.fill(100);
    high.fill(200);
    silence.fill(128);
    ASSERT_TRUE(out.WriteCycle(1, silence.data(), silence.size()));
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
    int writes = 0;
    while (std::chrono::steady_clock::now() < until) {
        ASSERT_TRUE(out.WriteCycle(0, (writes % 2 ? high : low).data(), 361));
        ++writes;
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    out.ReleaseAudio();
    const auto samples = readSamples(disk.file);
    ASSERT_GT(samples.size(), 2000u);
    std::set<int> values(samples.begin(), samples.end());
    const std::set<int> allowed = {0, (100 - 128) * 256, (200 - 128) * 256};
    for (int v : values) EXPECT_TRUE(allowed.count(v)) << "unexpected sample " << v;
    EXPECT_TRUE(values.count((100 - 128) * 256) && values.count((200 - 128) * 256));
    EXPECT_GT(writes, 100);
}

// The audio thread plays while the UI thread rewrites the loops: run for real through
// SDL's disk driver, which calls the mixing callback on its own thread and records it.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sched.h>
#include <unistd.h>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/Synth.h"
#include "sound/AudioOutput.h"
#include "sound/sdl/SdlAudioDevice.h"
#include "ThreadWaits.h"

using namespace ks;
using ks::test::waitUntil;

namespace {

std::vector<std::int16_t> readSamples(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::int16_t> out(raw.size() / 2);
    if (!out.empty()) std::memcpy(out.data(), raw.data(), out.size() * 2);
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

// Plays the loops as they are, with no engine in front.
struct LoopsOnly : AudioSource {
    AudioOutput* out = nullptr;
    void render(std::int16_t* frames, int n) override { out->mix(frames, n); }
};

}  // namespace

TEST(SdlAudioDevice, OpensWithSmallBuffersAndPlaysTheMixedLoops) {
    DiskDriver disk;
    auto* device = new SdlAudioDevice;
    AudioOutput out{std::unique_ptr<AudioDevice>(device)};
    LoopsOnly loops;
    loops.out = &out;
    out.setSource(&loops);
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
    // A thousand samples in the file, however long the machine takes to play them.
    EXPECT_TRUE(waitUntil([&] { return readSamples(disk.file).size() > 1000; })) << "the driver wrote nothing";
    const int policy = device->audioThreadPolicy();
    EXPECT_GE(policy, 0) << "the first callback took its scheduling";
    std::printf("FIGURE audio thread scheduling: %s, priority %d\n",
                policy == SCHED_FIFO ? "SCHED_FIFO" : policy == SCHED_RR ? "SCHED_RR" : "not real-time",
                device->audioThreadPriority());
    out.ReleaseAudio();
    // A released device stays closed: nothing opens it again behind the program's back.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    EXPECT_TRUE(device->isLost());
    EXPECT_EQ(device->reopenCount(), 0);
    EXPECT_FALSE(device->open(&loops));
    const auto samples = readSamples(disk.file);
    ASSERT_GT(samples.size(), 1000u);
    // (A block rendered between the release of loop 0 and that of loop 1 plays loop 1 alone.)
    EXPECT_GT(std::count(samples.begin(), samples.end(), (20 - 10) * 256), static_cast<long>(samples.size() / 2))
        << "the two loops are summed";
}

// The window's thread posts a storm of changes and takes snapshots while SDL's thread renders:
// every event is taken in order, and what is played is always a mix of whole loop bytes.
TEST(SdlAudioDevice, EngineTakesEventsAndPublishesWhileItPlays) {
    DiskDriver disk;
    Synth synth(std::make_unique<SdlAudioDevice>());
    ASSERT_TRUE(synth.InitAudio(0)) << SDL_GetError();
    synth.startPlayback();
    synth.applyStartValues();
    synth.panel.sltempo.setValue(5);
    synth.play();
    // 400 ms of sound, however long the machine takes to render it.
    synth.pull();
    const std::int64_t until = synth.snapshot().samples + 400 * SoundEngine::kRate / 1000;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int round = 0, snapshots = 0;
    while (synth.snapshot().samples < until && std::chrono::steady_clock::now() < deadline) {
        for (auto* row : synth.panel.stepRows()) {
            auto& slider = (*row)[round % kSteps];
            slider.setValue((slider.value() + 1) % (slider.max() + 1));
        }
        synth.keyDown("ZSXDCVGBHNJM"[round % 12]);
        if (synth.pull()) ++snapshots;
        ++round;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ASSERT_TRUE(synth.settle());
    EXPECT_EQ(synth.snapshot().appliedSeq, synth.engine().postedSeq());
    EXPECT_GT(synth.snapshot().steps, 40);
    EXPECT_GT(snapshots, 10);
    synth.stop();
    synth.ReleaseAudio();
    const auto samples = readSamples(disk.file);
    ASSERT_GT(samples.size(), 4000u);
    for (std::int16_t v : samples) ASSERT_TRUE(v % 256 == 0 || v == 32767) << v << " is not a mix of loop bytes";
    EXPECT_GT(round, 300);
}

namespace {
struct Silence : AudioSource {
    void render(std::int16_t* frames, int n) override { std::fill(frames, frames + n, std::int16_t{0}); }
};
}  // namespace

// Opening and closing the device leaves stderr alone: every line another thread writes
// meanwhile arrives.
TEST(SdlAudioDevice, LinesOtherThreadsWriteOnStderrWhileItOpensAllArrive) {
    DiskDriver disk;
    char path[] = "/tmp/ks-stderr-XXXXXX";
    const int file = mkstemp(path);
    ASSERT_GE(file, 0);
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    dup2(file, STDERR_FILENO);
    std::atomic<bool> done{false};
    std::atomic<int> opened{0};
    int written = 0;
    std::thread writer([&] {
        while (!done) {
            std::fprintf(stderr, "line %d\n", written++);
            std::this_thread::sleep_for(std::chrono::microseconds(20));
        }
    });
    Silence silence;
    for (int i = 0; i < 10; ++i) {
        SdlAudioDevice device;
        if (device.open(&silence)) ++opened;
        device.close();
    }
    done = true;
    writer.join();
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    ::close(saved);
    ::close(file);
    std::ifstream in(path);
    int lines = 0;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("line ", 0) == 0) ++lines;
    std::remove(path);
    EXPECT_EQ(opened, 10);
    EXPECT_EQ(lines, written) << "lines written while the device opened went missing";
}

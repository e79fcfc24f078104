// The device's own threads against a sound server that goes away, hangs or comes back: the
// window's thread never waits for the server, the timeline goes on while it is away, and
// nothing renders into the loops once they are released. Run under ThreadSanitizer too.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <memory>

#include "StandInServer.h"
#include "sound/AudioOutput.h"
#include "sound/sdl/SdlAudioDevice.h"

using namespace ks;
using namespace std::chrono_literals;
using Answer = test::StandInServer::Answer;

namespace {

// Renders as the engine does: a new cycle into each loop, then the mix of both.
struct CyclingSource : AudioSource {
    AudioOutput* out = nullptr;
    std::atomic<long> frames{0};
    std::atomic<int> longestBlock{0};
    void render(std::int16_t* samples, int n) override {
        if (n > longestBlock) longestBlock = n;
        std::array<std::uint8_t, LoopBuffer::kBytes> cycle;
        cycle.fill(static_cast<std::uint8_t>(frames.load() % 256));
        out->WriteCycle(0, cycle.data(), cycle.size());
        out->WriteCycle(1, cycle.data(), cycle.size());
        out->mix(samples, n);
        frames += n;
    }
};

struct Rig {
    std::shared_ptr<test::StandInServer> server = std::make_shared<test::StandInServer>();
    CyclingSource source;
    SdlAudioDevice* device;
    AudioOutput out;

    Rig() : Rig(SdlAudioDevice::Options{}) {}
    explicit Rig(SdlAudioDevice::Options options)
        : device(new SdlAudioDevice(std::make_unique<test::StandInBackend>(server), options)),
          out(std::unique_ptr<AudioDevice>(device)) {
        source.out = &out;
        out.setSource(&source);
    }
    bool start() {
        if (!out.InitAudio(0)) return false;
        out.Play(0);
        out.Play(1);
        return test::eventually([&] { return source.frames > 0; });
    }
    // Closes from another thread and waits for it with a generous deadline; the time taken in ms.
    double releaseAudio() {
        const auto t0 = std::chrono::steady_clock::now();
        auto closing = std::async(std::launch::async, [&] { out.ReleaseAudio(); });
        const bool returned = closing.wait_for(20s) == std::future_status::ready;
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        if (!returned) {
            server->release();  // so that the test can end and say so
            ADD_FAILURE() << "the close waited for the server";
        }
        return ms;
    }
};

}  // namespace

// The server goes away and answers each reopen in its own way. The timeline runs on while it
// is away, also while an open hangs; the close returns without waiting for the server, and an
// open that comes back afterwards is closed by the device's own thread.
TEST(AudioDeviceUpkeep, CloseNeverWaitsOnTheServerWhateverItAnswers) {
    const struct {
        const char* name;
        Answer reopen;
    } cases[] = {{"hangs", Answer::Hold}, {"refuses", Answer::Refuse}, {"comes back", Answer::Open}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        ASSERT_TRUE(rig.start());
        rig.server->set(c.reopen);
        rig.server->gone = true;
        ASSERT_TRUE(test::eventually([&] { return rig.device->isLost(); }));
        ASSERT_TRUE(test::eventually([&] { return rig.server->read([](auto& s) { return s.opens >= 2; }); }))
            << "a reopen was tried";
        if (c.reopen == Answer::Open) {
            ASSERT_TRUE(test::eventually([&] { return rig.device->reopenCount() == 1 && !rig.device->isLost(); }));
            const long callbacks = rig.server->callbacks;
            EXPECT_TRUE(test::eventually([&] { return rig.server->callbacks > callbacks + 5; })) << "sound came back";
        } else {
            const long frames = rig.source.frames;
            const std::int64_t blocks = rig.device->blocksRenderedWhileLost();
            EXPECT_TRUE(test::eventually([&] {
                return rig.source.frames > frames + 2 * SdlAudioDevice::kRate / 100 &&
                       rig.device->blocksRenderedWhileLost() > blocks;
            })) << "the timeline goes on while the server is away";
        }

        const double ms = rig.releaseAudio();
        std::printf("FIGURE close while the server %s: %.1f ms\n", c.name, ms);
        const long framesAtClose = rig.source.frames;
        const long callbacksAtClose = rig.server->callbacks;
        if (c.reopen == Answer::Hold) {
            EXPECT_EQ(rig.server->read([](auto& s) { return s.held; }), 1) << "the open is still in the server's hands";
            // The server answers after all, and its stream calls back at once: the device's
            // thread closes that stream, and the callback finds the gate shut.
            rig.server->read([](auto& s) { return s.callBackInsideOpen = true; });
            rig.server->release();
        }
        EXPECT_TRUE(test::eventually([&] {
            return rig.server->read(
                [](auto& s) { return s.held == 0 && s.streamsOpen == 0 && s.shutDowns == s.startUps; });
        })) << "every stream closed and the subsystem shut down";
        if (c.reopen == Answer::Hold) {
            EXPECT_GT(rig.server->callbacks, callbacksAtClose);
        }
        EXPECT_EQ(rig.source.frames, framesAtClose) << "nothing rendered after the close";
        EXPECT_FALSE(rig.device->open(&rig.source)) << "a closed device stays closed";
    }
}

// A server that holds the very first open holds neither the window's thread nor the close:
// the device says yes and plays on as if the server had gone away, sound comes when the
// server answers, and a close before that leaves the open to the device's own thread.
TEST(AudioDeviceUpkeep, AFirstOpenTheServerHoldsHoldsNeitherTheWindowNorTheClose) {
    for (const bool answers : {true, false}) {
        SCOPED_TRACE(answers ? "the server answers late" : "the server has not answered by the close");
        Rig rig;
        rig.server->set(Answer::Hold);
        ASSERT_TRUE(rig.start()) << "the device opened and the timeline runs";
        EXPECT_TRUE(rig.device->isLost());
        EXPECT_EQ(rig.server->read([](auto& s) { return s.held; }), 1);
        if (answers) {
            rig.server->release();
            ASSERT_TRUE(test::eventually([&] { return !rig.device->isLost(); }));
            const long callbacks = rig.server->callbacks;
            EXPECT_TRUE(test::eventually([&] { return rig.server->callbacks > callbacks + 5; })) << "sound came";
            EXPECT_EQ(rig.device->reopenCount(), 0);
        }
        const double ms = rig.releaseAudio();
        std::printf("FIGURE close after a first open the server %s: %.1f ms\n",
                    answers ? "answered late" : "still holds", ms);
        const long framesAtClose = rig.source.frames;
        if (!answers) {
            EXPECT_EQ(rig.server->read([](auto& s) { return s.held; }), 1) << "the open is still in the server's hands";
            rig.server->release();
        }
        EXPECT_TRUE(test::eventually([&] {
            return rig.server->read(
                [](auto& s) { return s.held == 0 && s.streamsOpen == 0 && s.shutDowns == s.startUps; });
        })) << "every stream closed and the subsystem shut down";
        EXPECT_EQ(rig.source.frames, framesAtClose) << "nothing rendered after the close";
    }
}

// SDL calls back from the moment it unpauses the stream, before the open returns, and until
// the stream is closed, after the loops are released: the first callbacks find whole loops or
// none, and once a loop is released nothing renders into it any more.
TEST(AudioDeviceUpkeep, CallbacksBeforeOpenReturnsAndAfterReleaseNeverReachFreedLoops) {
    Rig rig;
    rig.server->callBackInsideOpen = true;
    ASSERT_TRUE(rig.start());
    EXPECT_TRUE(rig.out.hasBuffer(0) && rig.out.hasBuffer(1));

    rig.device->releaseBuffer(0);
    const long frames = rig.source.frames;
    const long callbacks = rig.server->callbacks;
    ASSERT_TRUE(test::eventually([&] { return rig.server->callbacks > callbacks + 3; }))
        << "the server goes on calling back until the stream is closed";
    EXPECT_EQ(rig.source.frames, frames) << "a released device renders nothing";
    rig.out.ReleaseAudio();
    EXPECT_FALSE(rig.out.hasBuffer(0));
    EXPECT_EQ(rig.server->read([](auto& s) { return s.streamsOpen; }), 0);
}

// A device whose server refuses the very first open leaves nothing running behind it.
TEST(AudioDeviceUpkeep, RefusedFirstOpenLeavesNothingBehind) {
    Rig rig;
    rig.server->set(Answer::Refuse);
    EXPECT_FALSE(rig.out.InitAudio(0));
    EXPECT_FALSE(rig.out.hasBuffer(0));
    EXPECT_TRUE(rig.device->isLost());
    EXPECT_EQ(rig.server->read([](auto& s) { return s.startUps - s.shutDowns; }), 0);
    EXPECT_EQ(rig.source.frames, 0);
}

namespace {

// Counts how many threads render at once, and, once armed, holds the timeline's thread inside
// its render until the server's stream has called back for the first time.
struct TurnWatchingSource : AudioSource {
    std::shared_ptr<test::StandInServer> server;
    std::atomic<int> inside{0}, most{0};
    std::atomic<bool> armed{false}, holding{false};
    std::atomic<long> frames{0};
    std::thread::id timelineThread;
    std::atomic<long> framesBeforeStream{-1};

    void render(std::int16_t* out, int n) override {
        const int now = ++inside;
        for (int m = most; now > m && !most.compare_exchange_weak(m, now);) {}
        if (timelineThread == std::thread::id()) timelineThread = std::this_thread::get_id();
        if (std::this_thread::get_id() != timelineThread && framesBeforeStream < 0) framesBeforeStream = frames.load();
        if (armed.exchange(false)) {
            holding = true;
            test::eventually([&] { return server->callbacks > 0; });
            holding = false;
        }
        std::fill(out, out + n, std::int16_t{0});
        frames += n;
        --inside;
    }
};

}  // namespace

// A first open the server answers late begins a stream that calls back while the timeline's
// thread may still be rendering: the two never render at once, and the device says on which
// frame of the timeline the stream's sound begins, counting the silence it gave meanwhile.
TEST(AudioDeviceUpkeep, AStreamThatBeginsWhileTheTimelineRendersTakesOverWithoutRenderingAlongside) {
    auto server = std::make_shared<test::StandInServer>();
    server->set(Answer::Hold);
    server->callBackInsideOpen = true;
    TurnWatchingSource source;
    source.server = server;
    SdlAudioDevice device(std::make_unique<test::StandInBackend>(server));
    ASSERT_TRUE(device.open(&source));
    ASSERT_TRUE(test::eventually([&] { return source.frames > 0; })) << "the timeline runs while the open is held";
    source.armed = true;
    ASSERT_TRUE(test::eventually([&] { return source.holding.load(); }));
    server->release();  // the new stream calls back while the timeline's thread renders
    ASSERT_TRUE(test::eventually([&] { return !device.isLost() && source.framesBeforeStream >= 0; }));
    EXPECT_EQ(source.most, 1) << "the stream and the timeline rendered at once";
    const long silence = source.framesBeforeStream - device.firstStreamStart();
    EXPECT_GE(silence, device.framesPerBuffer()) << "the callback inside the open gave silence";
    EXPECT_EQ(silence % device.framesPerBuffer(), 0) << "whole blocks of silence";
    const std::int64_t lostBlocks = device.blocksRenderedWhileLost();
    const long callbacks = server->callbacks;
    ASSERT_TRUE(test::eventually([&] { return server->callbacks > callbacks + 20; }));
    EXPECT_EQ(device.blocksRenderedWhileLost(), lostBlocks) << "the timeline's thread stopped once the stream played";
    device.close();
}

// The block chosen is the one the stream is opened with and the longest the engine is ever
// given, also while the server is away: a longer block then would delay every key for good.
TEST(AudioDeviceUpkeep, StreamAndTheTimelineWithoutItRenderTheChosenBlock) {
    const struct {
        int asked, block;
    } cases[] = {{128, 128}, {256, 256}, {100, 128}, {1000, 256}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        Rig rig(SdlAudioDevice::Options{c.asked});
        EXPECT_EQ(rig.device->requestedFrames(), c.block);
        ASSERT_TRUE(rig.start());
        EXPECT_EQ(rig.server->read([](test::StandInServer& s) { return s.framesAsked; }), c.block);
        EXPECT_EQ(rig.device->framesPerBuffer(), c.block);
        rig.server->set(Answer::Refuse);
        rig.server->gone = true;
        ASSERT_TRUE(test::eventually([&] { return rig.device->blocksRenderedWhileLost() > 20; }));
        EXPECT_EQ(rig.source.longestBlock.load(), c.block);
        rig.releaseAudio();
    }
}

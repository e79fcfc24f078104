/*
 * Checks how AudioOutput sets up and tears down through a fake device that logs each call in
 * order, how WriteCycle refuses bad input and how far it copies, how LoopMixer sums and repeats
 * loops, and that ClockSeconds never runs backward. Each test builds its own Output, so its log
 * and loops start empty.
 */
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <numeric>

#include "FakeAudioDevice.h"
#include "sound/AudioOutput.h"
#include "sound/Clock.h"

using namespace ks;
using ks::test::FakeAudioDevice;

namespace {
struct Output {
    std::vector<std::string> log;
    FakeAudioDevice* device;
    AudioOutput out;
    // AudioOutput owns the fake device; the raw pointer stays usable so the test can set refusals
    // and read its loops, and the log lives in the same fixture.
    Output() : device(new FakeAudioDevice), out(std::unique_ptr<AudioDevice>(device)) { device->log = &log; }
};
}  // namespace

TEST(AudioOutput, InitOpensDeviceAndBothBuffers) {
    Output o;
    ASSERT_TRUE(o.out.InitAudio(0));
    EXPECT_TRUE(o.out.hasDevice());
    EXPECT_TRUE(o.out.hasBuffer(0));
    EXPECT_TRUE(o.out.hasBuffer(1));
    EXPECT_EQ(o.log, (std::vector<std::string>{"open", "create0", "create1"}));
}

TEST(AudioOutput, RefusedSecondBufferLeavesNothingBehind) {
    Output o;
    // Index 1 makes the second create fail after the first one succeeded.
    o.device->refuseBuffer = 1;
    EXPECT_FALSE(o.out.InitAudio(0));
    EXPECT_FALSE(o.out.hasDevice());
    EXPECT_FALSE(o.out.hasBuffer(0));
    EXPECT_FALSE(o.out.hasBuffer(1));
    EXPECT_EQ(o.device->loops[0], nullptr);
    // What was made is undone in reverse order: the first buffer, then the device.
    EXPECT_EQ(o.log, (std::vector<std::string>{"open", "create0", "release0", "close"}));
}

TEST(AudioOutput, RefusedDeviceReleasesNothing) {
    Output o;
    o.device->refuseOpen = true;
    EXPECT_FALSE(o.out.InitAudio(0));
    // Nothing was opened, so nothing is released or closed.
    EXPECT_TRUE(o.log.empty());
}

TEST(AudioOutput, ReleaseDropsBuffersThenDevice) {
    Output o;
    ASSERT_TRUE(o.out.InitAudio(0));
    o.out.ReleaseAudio();
    EXPECT_EQ(o.log, (std::vector<std::string>{"open", "create0", "create1", "release0", "release1", "close"}));
    std::array<std::uint8_t, 361> data{};
    EXPECT_FALSE(o.out.WriteCycle(0, data.data(), data.size())) << "a released buffer takes no writes";
}

TEST(AudioOutput, WriteCycleRefusesBadIndexAndShortData) {
    Output o;
    ASSERT_TRUE(o.out.InitAudio(0));
    std::array<std::uint8_t, 361> data;
    data.fill(7);
    for (int bad : {-1, 2, 100}) EXPECT_FALSE(o.out.WriteCycle(bad, data.data(), data.size())) << bad;
    // 359 bytes is too short, and a null pointer is refused as well.
    EXPECT_FALSE(o.out.WriteCycle(0, data.data(), 359));
    EXPECT_FALSE(o.out.WriteCycle(0, nullptr, 361));
    for (int k = 0; k < 2; ++k)
        for (int i = 0; i < 360; ++i) ASSERT_EQ(o.device->loops[k]->at(i), 128) << "nothing written";
}

TEST(AudioOutput, WriteCycleCopiesElementsUpTo359Only) {
    Output o;
    ASSERT_TRUE(o.out.InitAudio(0));
    std::array<std::uint8_t, 361> a{}, b{};
    std::iota(a.begin(), a.end(), 0);
    b = a;
    // b differs from a only in its last element, so the loop must stay as a left it.
    b[360] = 99;
    ASSERT_TRUE(o.out.WriteCycle(1, a.data(), a.size()));
    std::array<std::uint8_t, 360> first{};
    for (int i = 0; i < 360; ++i) first[i] = o.device->loops[1]->at(i);
    ASSERT_TRUE(o.out.WriteCycle(1, b.data(), b.size()));
    for (int i = 0; i < 360; ++i) EXPECT_EQ(o.device->loops[1]->at(i), first[i]);
    // Element 359 of the iota data is 359, stored as a byte: 359 % 256 = 103.
    EXPECT_EQ(o.device->loops[1]->at(359), 359 % 256);
}

TEST(LoopMixer, SumsSignedBytesOfPlayingLoopsAndSaturates) {
    LoopBuffer one, two;
    std::array<std::uint8_t, 360> a, b;
    // A byte plays as (byte − 128) × 256.
    a.fill(228);  // +100
    b.fill(200);  // +72
    one.write(a.data());
    two.write(b.data());
    LoopMixer mixer;
    mixer.attach(0, &one);
    mixer.attach(1, &two);
    std::int16_t out[4];
    mixer.render(out, 4);
    EXPECT_EQ(out[0], 0) << "loops that do not play yet are silent";
    one.play();
    mixer.render(out, 4);
    EXPECT_EQ(out[0], 100 * 256);
    two.play();
    mixer.render(out, 4);
    EXPECT_EQ(out[0], 32767) << "172 * 256 saturates";
    a.fill(0);
    b.fill(0);
    one.write(a.data());
    two.write(b.data());
    mixer.render(out, 1);
    // Zero bytes are −128 each; the sum −256 × 256 clamps to the lowest int16.
    EXPECT_EQ(out[0], -32768);
}

TEST(LoopMixer, LoopsRepeatEvery360Samples) {
    LoopBuffer loop;
    std::array<std::uint8_t, 360> a;
    for (int i = 0; i < 360; ++i) a[i] = static_cast<std::uint8_t>(i % 256);
    loop.write(a.data());
    loop.play();
    LoopMixer mixer;
    mixer.attach(0, &loop);
    std::vector<std::int16_t> out(1080);
    mixer.render(out.data(), 500);
    // 500 + 580 = 1080 samples, three whole loops of 360.
    mixer.render(out.data() + 500, 580);  // positions carry over between callbacks
    for (int i = 0; i < 720; ++i) ASSERT_EQ(out[i], out[i + 360]) << i;
    // Sample 1 plays byte 1: (1 − 128) × 256 = −32512.
    EXPECT_EQ(out[1], (1 - 128) * 256);
}

TEST(Clock, ReadingsNeverDecreaseAndStartNearZero) {
    float last = ClockSeconds();
    EXPECT_LT(last, 600.0f) << "counts from the program's start, not the machine's";
    for (int i = 0; i < 100000; ++i) {
        const float now = ClockSeconds();
        ASSERT_GE(now, last);
        last = now;
    }
}

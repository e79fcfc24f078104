// The program's audio through a real PulseAudio server: no dropouts while it plays, and
// sound that comes back by itself when the server is restarted under it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <algorithm>
#include <cmath>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "PulseRecording.h"
#include "SignalAnalysis.h"
#include "app/Form1.h"
#include "engine/Synth.h"
#include "keyboard/qt/KeyboardPicture.h"
#include "sound/sdl/SdlAudioDevice.h"

using namespace ks;
using namespace ks::test;

namespace {

constexpr double kTone3Hz = 3 * 61.25;

class AudioServer : public ::testing::Test {
protected:
    void SetUp() override {
        if (!pulseServerRunning()) GTEST_SKIP() << "needs the PulseAudio server that scripts/test starts";
        synth = std::make_unique<Synth>(std::make_unique<SdlAudioDevice>());
        form = std::make_unique<Form1>(*synth);
        ASSERT_TRUE(form->load()) << "no PulseAudio output";
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    void TearDown() override {
        if (form) form->close();
        form.reset();
        synth.reset();
    }
    // Runs the event loop for ms and returns the longest stretch, in milliseconds, that it
    // went without serving a 1 ms timer: how long the window could not have answered.
    static double runFor(int ms) {
        QEventLoop loop;
        QElapsedTimer clock;
        clock.start();
        qint64 last = 0, longest = 0;
        QTimer probe;
        probe.setTimerType(Qt::PreciseTimer);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            longest = std::max(longest, clock.nsecsElapsed() - last);
            last = clock.nsecsElapsed();
        });
        probe.start(1);
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
        return static_cast<double>(longest) / 1e6;
    }
    void holdTone3() {
        synth->panel.slider1[0].setValue(0);  // no decay: the note sustains
        QTest::mouseClick(form->keys(), Qt::LeftButton);
        QTest::keyPress(form->keys(), Qt::Key_X);
        QTest::keyRelease(form->keys(), Qt::Key_X);
    }

    std::unique_ptr<Synth> synth;
    std::unique_ptr<Form1> form;
};

}  // namespace

// The longest gap in 10 s of a plain stream of the same format and latency, played by
// PulseAudio's own client: what the machine and the server allow any program.
double referenceGapMs() {
    QFile tone(QDir::temp().filePath("ks-reference-tone.raw"));
    if (!tone.open(QIODevice::WriteOnly)) return -1;
    std::vector<std::int16_t> samples(22050 * 12);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(20000 * std::sin(2 * M_PI * kTone3Hz * static_cast<double>(i) / 22050));
    tone.write(reinterpret_cast<const char*>(samples.data()), static_cast<qint64>(samples.size() * 2));
    tone.close();
    PulseRecording rec(QDir::temp().filePath("ks-reference.raw"));
    if (!rec.start()) return -1;
    rec.waitForFirstSample();
    QProcess player;
    player.start("pacat", {"--latency-msec=12", "--format=s16le", "--rate=22050", "--channels=1", tone.fileName()});
    player.waitForFinished(20000);
    const auto recorded = rec.stop();
    QFile::remove(tone.fileName());
    if (recorded.size() < 33075 + 22050 * 8) return -1;
    const std::size_t count = std::min<std::size_t>(22050 * 9, recorded.size() - 33075);
    return 1000.0 * static_cast<double>(longestSilence(recorded, 33075, count)) / 22050;
}

TEST_F(AudioServer, TenSecondsOfAPlayingPatternHaveNoDropout) {
    auto& p = synth->panel;
    for (int i = 0; i < kSteps; ++i) {
        p.Slidertone[i].setValue(1 + i % 24);
        p.slider1[i].setValue(0);
    }
    p.sltempo.setValue(100);
    int stream = -1;
    for (int tries = 0; tries < 40 && (stream = ownStreamIndex()) < 0; ++tries) runFor(50);
    ASSERT_GE(stream, 0) << "the program's stream is not on the server";
    QTest::mouseClick(form->button("cmdplay"), Qt::LeftButton);

    // A dropout of the program's own comes back every time; a virtual machine that holds
    // the whole process now and then does not. Two tries tell them apart.
    double bestMs = 1e9;
    for (int attempt = 1; attempt <= 2 && bestMs > 5.0; ++attempt) {
        PulseRecording rec(QDir::temp().filePath("ks-dropouts.raw"));
        ASSERT_TRUE(rec.start(stream));
        rec.waitForFirstSample();
        runFor(11500);
        const auto samples = rec.stop();
        // Skip the first second and a half of the recording: the stream settles at the recorder's latency.
        const std::size_t from = 33075;
        ASSERT_GE(samples.size(), from + 22050 * 8) << "less than 8 s recorded";
        const std::size_t count = std::min<std::size_t>(22050 * 10, samples.size() - from);
        std::size_t endsAt = 0;
        const double gapMs = 1000.0 * static_cast<double>(longestSilence(samples, from, count, &endsAt)) / 22050;
        std::printf("dropouts: longest gap %.2f ms over %.1f s of a playing pattern (try %d, ending %.3f s in)\n",
                    gapMs, static_cast<double>(count) / 22050, attempt, static_cast<double>(endsAt) / 22050);
        bestMs = std::min(bestMs, gapMs);
    }
    if (bestMs <= 5.0) return;
    // Where the whole server stalls, every client drops out alike: then the program must
    // do no worse than a plain stream.
    const double referenceMs = referenceGapMs();
    std::printf("dropouts: a plain stream at the same latency, longest gap %.2f ms\n", referenceMs);
    ASSERT_GE(referenceMs, 0) << "reference stream could not be recorded";
    EXPECT_LE(bestMs, std::max(5.0, referenceMs * 2 + 20)) << "worse than the server allows any client";
}

TEST_F(AudioServer, SoundComesBackWhenTheServerIsRestarted) {
    holdTone3();
    runFor(500);
    // What the machine allows the event loop while the server plays: the reference, the
    // longer of two windows, as the machine's hold-ups come and go.
    const double playingStall = std::max(runFor(2000), runFor(2000));
    ASSERT_TRUE(pulseControl("ks_pulse_kill"));
    // Without a server the program goes on: the timeline keeps running, the window never
    // waits for the device's upkeep.
    ASSERT_TRUE(synth->settle());
    // A machine that holds the whole process up now and then does so with or without a server;
    // a wait for the device's upkeep would come back with every attempt to reopen it (twice a
    // second), so in every window of 2 s: the best of three windows tells the two apart.
    const double allowed = std::max(5.0, playingStall + std::max(2.0, playingStall / 4));
    double stall = 1e9;
    for (int attempt = 1; attempt <= 3 && stall >= allowed; ++attempt) {
        const auto before = synth->snapshot().waveformTicks;
        const double windowStall = runFor(2000);
        ASSERT_TRUE(synth->settle());
        const auto ticks = synth->snapshot().waveformTicks - before;
        std::printf("lost server: longest event-loop stall %.1f ms (%.1f ms while it played); %lld waveform ticks in "
                    "2 s without a server (try %d)\n",
                    windowStall, playingStall, static_cast<long long>(ticks), attempt);
        EXPECT_GT(ticks, 1500) << "the timeline went on";
        stall = std::min(stall, windowStall);
    }
    EXPECT_LT(stall, allowed);

    // The restart returns once the server plays its keep-alive stream; the program may be back before that.
    QElapsedTimer sinceRestart;
    sinceRestart.start();
    ASSERT_TRUE(pulseControl("ks_pulse_restart"));
    const qint64 restartMs = sinceRestart.elapsed();
    int stream = -1;
    while ((stream = ownStreamIndex()) < 0 && sinceRestart.elapsed() < restartMs + 5000) runFor(50);
    const qint64 resumedMs = sinceRestart.elapsed();
    std::printf("lost server: stream back %lld ms after the restart began (the server and its keep-alive took %lld ms)\n",
                static_cast<long long>(resumedMs), static_cast<long long>(restartMs));
    EXPECT_LE(resumedMs, restartMs + 2000);

    ASSERT_GE(stream, 0) << "no stream after the restart";
    PulseRecording rec(QDir::temp().filePath("ks-resumed.raw"));
    ASSERT_TRUE(rec.start(stream));
    const qint64 recorderWaitedMs = rec.waitForFirstSample();
    runFor(1500);
    const auto samples = rec.stop();
    std::printf("lost server: recorded %.2f s after the restart (the recorder's first sample after %lld ms)\n",
                samples.size() / 22050.0, static_cast<long long>(recorderWaitedMs));
    ASSERT_GT(samples.size(), 22050u / 2);
    // The last half second: tone 3 at the full level of a sine of amplitude 100.
    const Samples last = Samples(samples).last(22050 / 2);
    EXPECT_NEAR(toneAmplitude(last, kTone3Hz, 22050), 100 * 256, 100 * 256 * 0.1) << "tone 3 plays again";
    EXPECT_LT(toneAmplitude(last, 4 * 61.25, 22050), 100 * 256 * 0.05);
}

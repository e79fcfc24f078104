// The JACK output when its server goes away and comes back: a private server of the test's
// own, killed at once (no goodbye), started again under the same name.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryFile>
#include <atomic>
#include <chrono>
#include <functional>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "FigureLog.h"
#include "engine/Synth.h"
#include "sound/jack/JackAudioDevice.h"

using namespace ks;
using namespace ks::test;

namespace {

// The fallback: renders blocks of 256 frames at the wall clock's pace on a thread of its own,
// as SDL's would, and says how much it rendered and whether it was closed.
struct Shared {
    std::atomic<std::int64_t> frames{0};
    std::atomic<int> opened{0}, closed{0};
};

class PacedDevice : public AudioDevice {
public:
    explicit PacedDevice(Shared& shared) : shared_(shared) {}
    ~PacedDevice() override { stop(); }
    bool open(AudioSource* source) override {
        source_ = source;
        ++shared_.opened;
        thread_ = std::thread([this] {
            std::vector<std::int16_t> block(256);
            while (!stop_.load()) {
                source_->render(block.data(), 256);
                shared_.frames += 256;
                std::this_thread::sleep_for(std::chrono::microseconds(11600));
            }
        });
        return true;
    }
    bool createBuffer(int, LoopBuffer*) override { return true; }
    void releaseBuffer(int) override { stop(); }
    void close() override {
        stop();
        ++shared_.closed;
    }
    bool realTime() const override { return true; }

private:
    void stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    Shared& shared_;
    AudioSource* source_ = nullptr;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

bool waitUntil(const std::function<bool()>& done, int seconds = 30) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > giveUp) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

class JackFallback : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariable("KS_JACK_SERVER_RUNNING") != "1")
            GTEST_SKIP() << "needs jackd, as scripts/test runs it";
        // A server of this test's own: the suite's goes on undisturbed. Always the same name: JACK
        // keeps a killed server's place in its registry (eight places for the whole machine) and
        // gives it back only to a server of the same name, so a name per run would use them up.
        previous_ = qgetenv("JACK_DEFAULT_SERVER");
        name_ = "ks-fallback-test";
        qputenv("JACK_DEFAULT_SERVER", name_.toUtf8());
    }
    void TearDown() override {
        stopServer();
        if (!name_.isEmpty()) qputenv("JACK_DEFAULT_SERVER", previous_);
    }
    // False, with what the server said in `why`, when it did not start.
    bool startServer() {
        server_ = std::make_unique<QProcess>();
        // Into a file, not a pipe nobody reads: a server that says much would wait on it.
        server_->setProcessChannelMode(QProcess::MergedChannels);
        server_->setStandardOutputFile(log_.fileName());
        server_->start("jackd", {"--no-realtime", "-n", name_, "-d", "dummy", "-r", "48000", "-p", "256"});
        if (server_->waitForStarted(10000) && waitUntil([] { return JackAudioDevice::serverRuns(); })) return true;
        QFile said(log_.fileName());
        why = said.open(QIODevice::ReadOnly) ? said.readAll().right(600).toStdString() : std::string("(no log)");
        return false;
    }
    void killServer() {
        server_->kill();  // no goodbye: as a server that crashed
        server_->waitForFinished(10000);
    }
    // Ended as a server is meant to end, so that it leaves JACK's registry.
    void stopServer() {
        if (!server_) return;
        if (server_->state() != QProcess::NotRunning) {
            server_->terminate();
            if (!server_->waitForFinished(10000)) killServer();
        }
        server_.reset();
    }

    std::string why;
    QTemporaryFile log_;
    QByteArray previous_;
    QString name_;
    std::unique_ptr<QProcess> server_;
};

std::int64_t engineSamples(Synth& synth) {
    synth.pull();
    return synth.engine().snapshot().samples;
}

// The sound goes to the fallback when the server dies, and comes back to JACK, on a client of
// the same name, when a server runs again; the fallback is closed then. The engine's timeline
// goes on throughout.
TEST_F(JackFallback, AServerThatGoesAwayHandsTheSoundToTheFallbackAndBack) {
    ASSERT_TRUE(log_.open());
    ASSERT_TRUE(startServer()) << "jackd did not start: " << why;
    Shared fallback;
    auto device = std::make_unique<JackAudioDevice>([&fallback] { return std::make_unique<PacedDevice>(fallback); },
                                                    "ks-test-fallback");
    JackAudioDevice* jack = device.get();
    Synth synth(std::move(device));
    ASSERT_TRUE(synth.InitAudio(0));
    synth.startPlayback();
    ASSERT_TRUE(jack->onJack());
    std::int64_t seen = engineSamples(synth);
    ASSERT_TRUE(waitUntil([&] { return engineSamples(synth) > seen + 22050; })) << "JACK did not render";
    EXPECT_EQ(fallback.opened.load(), 0);

    killServer();
    QElapsedTimer gap;
    gap.start();
    seen = engineSamples(synth);
    ASSERT_TRUE(waitUntil([&] { return fallback.frames.load() > 0 && engineSamples(synth) > seen; }))
        << "the fallback never rendered";
    reportFigure("JACK server killed to the first block rendered by the fallback: " +
                 std::to_string(gap.nsecsElapsed() / 1e6) + " ms");
    EXPECT_FALSE(jack->onJack());
    EXPECT_EQ(jack->fallbacks(), 1);
    seen = engineSamples(synth);
    ASSERT_TRUE(waitUntil([&] { return engineSamples(synth) > seen + 22050; })) << "the fallback stalled";

    ASSERT_TRUE(startServer()) << "jackd did not start again: " << why;
    gap.restart();
    ASSERT_TRUE(waitUntil([&] { return jack->onJack(); })) << "the sound never came back to JACK";
    reportFigure("JACK server up again to the sound back on it: " + std::to_string(gap.nsecsElapsed() / 1e6) + " ms");
    EXPECT_TRUE(waitUntil([&] { return fallback.closed.load() == 1; })) << "the fallback was left open";
    EXPECT_EQ(jack->returns(), 1);
    const std::int64_t cycles = jack->cyclesRendered();
    EXPECT_TRUE(waitUntil([&] { return jack->cyclesRendered() > cycles + 50; })) << "JACK does not render again";
    EXPECT_EQ(jack->clientName(), "ks-test-fallback");
    synth.ReleaseAudio();
}

}  // namespace

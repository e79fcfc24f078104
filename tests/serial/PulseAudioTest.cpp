// The program's audio path through a real PulseAudio server with a null sink. The test
// script starts the server; without it the test is skipped. The recorder follows this
// program's own stream on the sink, so other clients of the server cannot mix in. It runs
// with the machine to itself: tests running beside it starve the stream, and the server
// then grows its queue, which is the figure this test reads.
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "AudioWindow.h"
#include "FigureLog.h"
#include "SignalAnalysis.h"
#include "sound/sdl/SdlStreamBackend.h"

using namespace ks;
using namespace ks::test;

namespace {
constexpr double kRate = 22050;

struct OwnStream {
    int index = -1;
    double bufferMs = 0;  // what the server holds for the stream
    double sinkMs = 0;    // and the sink behind it
};

// The server's view of a process's playback stream (pactl list sink-inputs).
std::optional<OwnStream> streamOf(qint64 process) {
    QProcess pactl;
    pactl.start("pactl", {"list", "sink-inputs"});
    if (!pactl.waitForFinished(10000)) return std::nullopt;
    const QString out = QString::fromUtf8(pactl.readAllStandardOutput());
    const QString pid = QString::number(process);
    for (const QString& block : out.split(QRegularExpression("\\n(?=Sink Input #)"))) {
        if (!block.contains(QString("application.process.id = \"%1\"").arg(pid))) continue;
        const auto index = QRegularExpression("Sink Input #(\\d+)").match(block);
        const auto buffer = QRegularExpression("Buffer Latency: (\\d+) usec").match(block);
        const auto sink = QRegularExpression("Sink Latency: (\\d+) usec").match(block);
        if (!index.hasMatch() || !buffer.hasMatch() || !sink.hasMatch()) return std::nullopt;
        return OwnStream{index.captured(1).toInt(), buffer.captured(1).toDouble() / 1000,
                         sink.captured(1).toDouble() / 1000};
    }
    return std::nullopt;
}

std::optional<OwnStream> ownStream() { return streamOf(QCoreApplication::applicationPid()); }

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}
}  // namespace

using PulseAudio = AudioWindow;

TEST_F(PulseAudio, ServerHearsTheKeysHarmonicWithLowLatency) {
    const char* running = std::getenv("KS_PULSE_SERVER_RUNNING");
    if (!running || std::string(running) != "1")
        GTEST_SKIP() << "no private PulseAudio server (scripts/test starts one and sets KS_PULSE_SERVER_RUNNING=1)";
    if (QStandardPaths::findExecutable("parecord").isEmpty()) GTEST_SKIP() << "parecord is not installed";

    ASSERT_TRUE(start("pulseaudio"));
    ASSERT_EQ(sdl->driverName(), "pulseaudio");
    synth->panel.slider1[0].setValue(0);
    std::optional<OwnStream> stream;
    QElapsedTimer connecting;
    connecting.start();
    while (!(stream = ownStream()) && connecting.elapsed() < 30000) runFor(50);
    ASSERT_TRUE(stream) << "the program's stream is not on the server";
    // The reference: a plain stream at the latency the program asks for, read at the same
    // moments. A machine that starves the program's stream starves it too, and the server
    // grows both queues alike.
    QProcess plain;
    auto plainEnv = QProcessEnvironment::systemEnvironment();
    plainEnv.remove("PULSE_LATENCY_MSEC");  // it would override the option below
    plain.setProcessEnvironment(plainEnv);
    const int latencyMs = SdlStreamBackend::serverLatencyMs(sdl->requestedFrames());
    plain.start("pacat", {"--playback", "--latency-msec=" + QString::number(latencyMs),
                          "--format=s16le", "--rate=22050", "--channels=1", "/dev/zero"});
    ASSERT_TRUE(plain.waitForStarted(10000)) << "cannot start pacat";
    connecting.restart();
    while (!streamOf(plain.processId()) && connecting.elapsed() < 30000) runFor(50);
    ASSERT_TRUE(streamOf(plain.processId())) << "the plain stream is not on the server";

    const QString wav = dir.filePath("monitor.wav");
    QProcess recorder;
    recorder.start("parecord", {"-d", "nullsink.monitor", QString("--monitor-stream=%1").arg(stream->index),
                                "--rate=22050", "--channels=1", "--format=s16le", "--file-format=wav", wav});
    ASSERT_TRUE(recorder.waitForStarted(5000));
    // Waits, up to a generous deadline, until the recording holds `seconds` more of sound
    // than it held when `from` was read: time of sound, which a busy machine lets fall
    // behind the wall clock.
    auto recordedBytes = [&] { return QFileInfo(wav).size(); };
    auto waitForRecorded = [&](qint64 from, double seconds) {
        const qint64 wanted = from + 2 * static_cast<qint64>(seconds * kRate);
        QElapsedTimer waited;
        waited.start();
        while (recordedBytes() < wanted && waited.elapsed() < 30000) runFor(20);
        return recordedBytes() >= wanted;
    };
    // Silence first: the recording stream connects late on a busy machine, so wait until it
    // has written a tenth of a second, then record as much again before the key.
    ASSERT_TRUE(waitForRecorded(44, 0.1)) << "the recorder wrote nothing";
    ASSERT_TRUE(waitForRecorded(recordedBytes(), 0.1));
    ASSERT_EQ(recorder.state(), QProcess::Running) << recorder.readAllStandardError().toStdString();

    pressKey(Qt::Key_B);  // tone 8
    const qint64 atKey = recordedBytes();
    runFor(300);
    // The server's queue for the stream falls from what it held when a block was written
    // (that plus one block) to what it holds when the next one is due, then rises again: a
    // reading catches it anywhere in between. A sample written at the head of a block waits
    // behind the queue as it stood just before the write, so the key's sound waits for that
    // low point, not for the average. Many readings at unrelated moments find it; the second
    // lowest, so that one reading caught in a starved moment cannot flatter the figure.
    std::vector<double> queueMs, sinkMs, plainQueueMs;
    for (int i = 0; i < 16; ++i) {
        if (const auto r = ownStream()) {
            queueMs.push_back(r->bufferMs);
            sinkMs.push_back(r->sinkMs);
        }
        if (const auto r = streamOf(plain.processId())) plainQueueMs.push_back(r->bufferMs);
        runFor(23 + 7 * (i % 3));
    }
    plain.kill();
    plain.waitForFinished(5000);
    std::optional<OwnStream> playing;
    if (queueMs.size() >= 4) {
        std::sort(queueMs.begin(), queueMs.end());
        playing = OwnStream{stream->index, queueMs[1], median(sinkMs)};
    }
    std::sort(plainQueueMs.begin(), plainQueueMs.end());
    const double plainQueue = plainQueueMs.size() >= 4 ? plainQueueMs[1] : -1;
    // What the recording must hold after the key: the note's first 0.6 s and the server's queue before it.
    ASSERT_TRUE(waitForRecorded(atKey, 0.8)) << "the recorder fell behind";
    recorder.terminate();
    ASSERT_TRUE(recorder.waitForFinished(5000));
    closeWindow();

    const int frames = sdl->framesPerBuffer();
    char text[400];
    std::snprintf(text, sizeof text, "audio buffer: %d frames requested, %d obtained, server asked for %d ms",
                  sdl->requestedFrames(), frames, latencyMs);
    std::string figure = text;
    // A key lands on the timeline one device block after it was pressed; the server plays
    // that block after what it holds for the stream and the sink.
    const double timelineMs = synth->engine().latencyFrames() * 1000.0 / kRate;
    if (playing) {
        std::snprintf(text, sizeof text,
                      "; key to sound: timeline %.1f ms + pulse queue ahead of a new block %.1f ms (readings %.1f to "
                      "%.1f ms) + sink %.1f ms = %.1f ms; a plain stream's queue beside it %.1f ms",
                      timelineMs, playing->bufferMs, queueMs.front(), queueMs.back(), playing->sinkMs,
                      timelineMs + playing->bufferMs + playing->sinkMs, plainQueue);
        figure += text;
    }
    reportFigure(figure);
    EXPECT_EQ(frames, sdl->requestedFrames());
    ASSERT_TRUE(playing) << "the server reported no latency";
    ASSERT_GE(plainQueue, 0) << "the server reported no latency for the plain stream";
    // 15 ms from key to sound with the short block (30 with the long one), or, where the
    // machine made the server grow every queue, no more than a plain stream's queue in the
    // program's place (a millisecond for rounding).
    const double limitMs = sdl->requestedFrames() == SdlAudioDevice::kShortBlock ? 15.0 : 30.0;
    EXPECT_LE(timelineMs + playing->bufferMs + playing->sinkMs,
              std::max(limitMs, timelineMs + plainQueue + playing->sinkMs + 1));

    const WavFile rec = readWav(wav.toStdString());
    ASSERT_TRUE(rec.ok) << "parecord wrote no readable WAV file";
    EXPECT_EQ(rec.rate, 22050);
    EXPECT_EQ(rec.channels, 1);
    const Samples s(rec.samples);
    const std::size_t onset = firstAbove(s, 1000);
    EXPECT_GT(onset, kRate / 10) << "sound before the key";
    ASSERT_LT(onset + 0.6 * kRate, s.size()) << "the note did not reach the server";

    // A busy machine can starve a stream this short of data for a moment; a gap spoils
    // one window, not the median of several.
    std::vector<double> peaks, amplitudes;
    for (std::size_t at = onset + kRate / 10; at + kRate / 10 <= onset + 0.6 * kRate; at += kRate / 10) {
        const Samples window = s.subspan(at, kRate / 10);
        peaks.push_back(peakFrequency(window, kRate, 20, 2000));
        amplitudes.push_back(toneAmplitude(window, 8 * 61.25, kRate));
    }
    const double peak = median(peaks), amplitude = median(amplitudes);
    std::printf("recorded %zu samples, note from sample %zu, peak at %.2f Hz, amplitude %.0f\n", s.size(), onset, peak,
                amplitude);
    EXPECT_NEAR(peak, 8 * 61.25, 1.0);
    // Level 100 at full stream volume: about 100 * 256 at the fundamental.
    EXPECT_GT(amplitude, 0.5 * 100 * 256);
}

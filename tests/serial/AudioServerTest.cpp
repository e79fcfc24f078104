// The program's audio through a real PulseAudio server: no dropouts while it plays, and
// sound that comes back by itself when the server is restarted under it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FigureLog.h"
#include "PulseRecording.h"
#include "SignalAnalysis.h"
#include "app/Form1.h"
#include "engine/Synth.h"
#include "keyboard/qt/KeyboardPicture.h"
#include "sound/sdl/SdlAudioDevice.h"
#include "sound/sdl/SdlStreamBackend.h"

using namespace ks;
using namespace ks::test;

namespace {

constexpr double kTone3Hz = 3 * 61.25;

void playAPattern(Synth& synth, Form1& form) {
    auto& p = synth.panel;
    for (int i = 0; i < kSteps; ++i) {
        p.Slidertone[i].setValue(1 + i % 24);
        p.slider1[i].setValue(0);
    }
    p.sltempo.setValue(100);
    QTest::mouseClick(form.button("cmdplay"), Qt::LeftButton);
}

void holdANote(Synth& synth, Form1& form) {
    synth.panel.slider1[0].setValue(0);  // no decay: the note sustains
    QTest::mouseClick(form.keys(), Qt::LeftButton);
    QTest::keyPress(form.keys(), Qt::Key_X);
    QTest::keyRelease(form.keys(), Qt::Key_X);
}

class AudioServer : public ::testing::Test {
protected:
    void SetUp() override {
        if (!pulseServerRunning()) GTEST_SKIP() << "needs the PulseAudio server that scripts/test starts";
        auto device = std::make_unique<SdlAudioDevice>();
        sdl = device.get();
        synth = std::make_unique<Synth>(std::move(device));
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
    // Runs the event loop until `done` holds (checked every 50 ms) or deadlineMs pass, and
    // returns each stretch, in milliseconds, that it went between serving a 1 ms timer: a
    // long one is a time the window could not have answered.
    static std::vector<double> timerGapsUntil(const std::function<bool()>& done, int deadlineMs) {
        QEventLoop loop;
        QElapsedTimer clock;
        clock.start();
        qint64 last = 0;
        std::vector<double> gaps;
        QTimer probe;
        probe.setTimerType(Qt::PreciseTimer);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            gaps.push_back(static_cast<double>(clock.nsecsElapsed() - last) / 1e6);
            last = clock.nsecsElapsed();
        });
        probe.start(1);
        QTimer check;
        QObject::connect(&check, &QTimer::timeout, [&] {
            if (done() || clock.elapsed() >= deadlineMs) loop.quit();
        });
        check.start(50);
        loop.exec();
        return gaps;
    }
    static std::vector<double> timerGaps(int ms) {
        return timerGapsUntil([] { return false; }, ms);
    }
    static void runFor(int ms) { timerGaps(ms); }
    void holdTone3() { holdANote(*synth, *form); }

    SdlAudioDevice* sdl = nullptr;
    std::unique_ptr<Synth> synth;
    std::unique_ptr<Form1> form;
};

}  // namespace

// The dropouts of the program's stream against those of a plain stream played beside it by
// PulseAudio's own client, at the same latency and over the same minutes: a machine or a
// server that holds its clients up now and then makes every stream drop out alike, so only
// the program's own dropouts can set it apart. KS_DROPOUT_SECONDS lengthens the run
// (scripts/dropouts.sh runs ten minutes).
struct DropoutCase {
    const char* name;
    void (*play)(Synth&, Form1&);
};

class SideBySide : public AudioServer, public ::testing::WithParamInterface<DropoutCase> {};

int envSeconds(const char* name, int fallback) {
    const int v = qEnvironmentVariableIntValue(name);
    return v > 0 ? v : fallback;
}

// How many dropouts the program may have beside the plain stream's. Both come at random
// moments, a few a minute on a quiet machine and many more on a busy one; measured side by
// side, a minute each (program against plain stream): a playing pattern 5 against 4 and a
// held note 3 against 1 on a quiet machine, 20 against 21 and 16 against 19 with a busy loop
// on one of two cores; over ten minutes, 23 against 23 and 7 against 7. The two counts of
// one run differ as two draws of the same rate do, by up to about three standard deviations
// of their difference, sqrt(2n), and a little more where n is small. A dropout of the program's own every 20 s adds three a minute: beyond
// this in a run of ten minutes, not of one.
int allowedDropouts(int plain) { return plain + 2 + static_cast<int>(std::ceil(3 * std::sqrt(2.0 * std::max(plain, 1)))); }
// The longest: twice the plain stream's longest and 20 ms (the longest of a few random
// gaps varies by that much: 78 against 75 ms, 63 against 25 ms), and never less than 50 ms.
double allowedLongestMs(double plainMs) { return std::max(50.0, 2 * plainMs + 20); }

TEST_P(SideBySide, NoMoreDropoutsThanAPlainStreamAtTheSameLatency) {
    const int seconds = envSeconds("KS_DROPOUT_SECONDS", 60);
    constexpr std::size_t kRate = 22050;
    constexpr std::size_t kSettle = kRate * 3 / 2;  // each recording settles at the recorder's latency first
    constexpr std::size_t kMinGap = kRate * 2 / 1000;  // 2 ms
    const std::size_t wanted = kSettle + kRate * static_cast<std::size_t>(seconds);
    const int deadlineMs = 60000 + 3000 * seconds;

    int stream = -1;
    QElapsedTimer connecting;
    connecting.start();
    while ((stream = ownStreamIndex()) < 0 && connecting.elapsed() < 30000) runFor(50);
    ASSERT_GE(stream, 0) << "the program's stream is not on the server";
    GetParam().play(*synth, *form);

    // The plain stream: a steady tone, from a file, at the latency the program asks for.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile tone(dir.filePath("tone.raw"));
    ASSERT_TRUE(tone.open(QIODevice::WriteOnly));
    // Long enough to outlast the recorders' start, however slow.
    std::vector<std::int16_t> samples(wanted + kRate * 60);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(20000 * std::sin(2 * M_PI * kTone3Hz * static_cast<double>(i) / kRate));
    ASSERT_EQ(tone.write(reinterpret_cast<const char*>(samples.data()), static_cast<qint64>(samples.size() * 2)),
              static_cast<qint64>(samples.size() * 2));
    tone.close();
    samples = {};
    const QString latency = QString::number(SdlStreamBackend::serverLatencyMs(sdl->requestedFrames()));
    QProcess player;
    auto env = QProcessEnvironment::systemEnvironment();
    env.remove("PULSE_LATENCY_MSEC");  // it would override the option below
    player.setProcessEnvironment(env);
    player.start("pacat", {"--playback", "--latency-msec=" + latency, "--format=s16le", "--rate=22050",
                           "--channels=1", tone.fileName()});
    ASSERT_TRUE(player.waitForStarted(10000)) << "cannot start pacat";
    int plainStream = -1;
    connecting.restart();
    while ((plainStream = streamIndexOf(player.processId())) < 0 && connecting.elapsed() < 30000) runFor(50);
    ASSERT_GE(plainStream, 0) << "the plain stream is not on the server";

    PulseRecording mine(dir.filePath("program.raw")), plain(dir.filePath("plain.raw"));
    ASSERT_TRUE(mine.start(stream));
    ASSERT_TRUE(plain.start(plainStream));
    // Both recorders run until each holds the whole span: the same minutes, time of sound.
    const bool bothRecorded = mine.waitForSamples(wanted, deadlineMs) && plain.waitForSamples(wanted, deadlineMs);
    const auto ours = mine.stop();
    const auto theirs = plain.stop();
    player.kill();
    player.waitForFinished(5000);
    ASSERT_TRUE(bothRecorded) << "the recorders fell behind: " << ours.size() << " and " << theirs.size()
                              << " samples of " << wanted;

    const std::size_t span = wanted - kSettle;
    const Dropouts d = findDropouts(ours, kSettle, span, kMinGap);
    const Dropouts ref = findDropouts(theirs, kSettle, span, kMinGap);
    auto ms = [](std::size_t n) { return 1000.0 * static_cast<double>(n) / kRate; };
    char line[300];
    std::snprintf(line, sizeof line,
                  "dropouts of 2 ms or more in %d s at %s ms latency, %s: %d (longest %.1f ms, %.1f ms in all); a plain "
                  "stream beside it: %d (longest %.1f ms, %.1f ms in all)",
                  seconds, qPrintable(latency), GetParam().name, d.count, ms(d.longest), ms(d.total), ref.count,
                  ms(ref.longest), ms(ref.total));
    reportFigure(line);
    EXPECT_LE(d.count, allowedDropouts(ref.count)) << "more dropouts than the server and the machine allow any client";
    EXPECT_LE(ms(d.longest), allowedLongestMs(ms(ref.longest))) << "longer dropouts than a plain stream's";
}

INSTANTIATE_TEST_SUITE_P(Playing, SideBySide,
                         ::testing::Values(DropoutCase{"a playing pattern", playAPattern},
                                           DropoutCase{"a held note", holdANote}),
                         [](const auto& info) { return info.index == 0 ? std::string("Pattern") : std::string("HeldNote"); });

TEST_F(AudioServer, SoundComesBackWhenTheServerIsRestarted) {
    holdTone3();
    runFor(500);
    // What the machine allows the event loop while the server plays: the reference.
    constexpr int kReferenceMs = 4000;
    const auto playingGaps = timerGaps(kReferenceMs);
    ASSERT_TRUE(pulseControl("ks_pulse_kill"));
    // Without a server the program goes on: the timeline keeps running (four seconds of it,
    // however long the machine takes), the window never waits for the device's upkeep.
    ASSERT_TRUE(synth->settle());
    const auto before = synth->snapshot().waveformTicks;
    auto ticks = [&] {
        synth->pull();
        return synth->snapshot().waveformTicks - before;
    };
    QElapsedTimer without;
    without.start();
    const auto gaps = timerGapsUntil([&] { return ticks() >= 4000; }, 60000);
    const double withoutMs = static_cast<double>(without.elapsed());
    ASSERT_TRUE(synth->settle());
    std::printf("lost server: %lld waveform ticks in %.0f ms without a server\n", static_cast<long long>(ticks()), withoutMs);
    EXPECT_GE(ticks(), 4000) << "the timeline stopped without a server";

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
    // A busy machine holds every stream up now and then, a plain one as much as the program's
    // (the side-by-side dropout tests compare the two); a gap in the half second judged lowers
    // the tone's level without saying anything of the program. So the recording runs four
    // seconds, and the tone is judged in its last half second clear of gaps of 2 ms or more,
    // after the first second, in which the recorder settles.
    constexpr std::size_t kRate = 22050, kSettle = kRate, kJudged = kRate / 2, kMinGap = kRate * 2 / 1000;
    rec.waitForSamples(kRate * 4, 30000);
    const auto samples = rec.stop();
    const Dropouts gapsAfter = findDropouts(samples, kSettle, samples.size(), kMinGap);
    std::printf("lost server: recorded %.2f s after the restart (the recorder's first sample after %lld ms); "
                "gaps of 2 ms or more after its first second: %d (longest %.1f ms)\n",
                static_cast<double>(samples.size()) / kRate, static_cast<long long>(recorderWaitedMs), gapsAfter.count,
                1000.0 * static_cast<double>(gapsAfter.longest) / kRate);
    ASSERT_GE(samples.size(), kSettle + kJudged) << "the recorder fell behind";
    const auto clear = lastClearStretch(samples, kSettle, kJudged, kMinGap);
    ASSERT_TRUE(clear.has_value()) << "no half second of the recording after its first second is clear of gaps";
    // Tone 3 at the full level of a sine of amplitude 100.
    const Samples last = Samples(samples).subspan(*clear, kJudged);
    EXPECT_NEAR(toneAmplitude(last, kTone3Hz, 22050), 100 * 256, 100 * 256 * 0.1) << "tone 3 plays again";
    EXPECT_LT(toneAmplitude(last, 4 * 61.25, 22050), 100 * 256 * 0.05);

    // A machine that holds the whole process up now and then does so with or without a
    // server, at random; a wait for the device's upkeep would come back with every attempt to
    // reopen it, twice a second: eight stalls more in four seconds than while it played. The
    // machine's count varies as random events do, by about three times its square root. A
    // busy machine's stalls come in spells, so the reference is taken while the server plays
    // before it goes and again after it is back, and the busier of the two counts.
    const auto playingAgainGaps = timerGaps(kReferenceMs);
    auto stallsIn = [](const std::vector<double>& g) {
        return static_cast<double>(std::count_if(g.begin(), g.end(), [](double ms) { return ms >= 5.0; }));
    };
    auto longest = [](const std::vector<double>& g) { return g.empty() ? 0 : *std::max_element(g.begin(), g.end()); };
    const double referenceStalls = std::max(stallsIn(playingGaps), stallsIn(playingAgainGaps));
    const double expected = referenceStalls * withoutMs / kReferenceMs;
    const double allowed = expected + 3 + 3 * std::sqrt(std::max(expected, 1.0));
    std::printf("lost server: event-loop stalls of 5 ms or more without a server: %.0f in %.0f ms (longest %.1f ms); "
                "while it played, before %.0f and after %.0f in %d ms each (longest %.1f and %.1f ms)\n",
                stallsIn(gaps), withoutMs, longest(gaps), stallsIn(playingGaps), stallsIn(playingAgainGaps),
                kReferenceMs, longest(playingGaps), longest(playingAgainGaps));
    EXPECT_LE(stallsIn(gaps), allowed) << "the window waited for the device again and again";
}

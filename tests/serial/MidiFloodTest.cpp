// Whatever arrives at the MIDI port: floods, malformed and endless messages, a sender
// that vanishes mid-note, a port disconnected while playing. The window must keep
// running, memory must not grow and no lamp may stay lit.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "FigureLog.h"
#include "JackMidiWindow.h"

using namespace ks;
using namespace ks::test;

namespace {

long residentKiB() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Gaps between the firings of a 1 ms timer on the UI thread: a stalled window shows as a long gap.
struct StallProbe {
    std::vector<double> gapsMs;
    QElapsedTimer clock;
    QTimer timer;
    qint64 last = 0;
    StallProbe() {
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const qint64 now = clock.nsecsElapsed();
            gapsMs.push_back((now - last) / 1e6);
            last = now;
        });
        clock.start();
        timer.start(1);
    }
    double longest() const { return gapsMs.empty() ? 0 : *std::max_element(gapsMs.begin(), gapsMs.end()); }
    long over(double ms) const { return std::count_if(gapsMs.begin(), gapsMs.end(), [ms](double g) { return g > ms; }); }
    std::string summary() const {
        char text[160];
        std::snprintf(text, sizeof text, "longest %.2f ms, %ld gaps over 5 ms in %zu", longest(), over(5), gapsMs.size());
        return text;
    }
};

using MidiFlood = JackMidiWindow;

}  // namespace

TEST_F(MidiFlood, TenThousandMixedEventsASecondForTenSeconds) {
    ASSERT_TRUE(startWithMidi("dummy"));
    JackMidiSender flooder;
    ASSERT_TRUE(plugIn(flooder, "ks-test-flooder"));
    int lampChanges = 0;
    synth->panel.Pickeys.listen([&](Colour) { ++lampChanges; });
    ASSERT_TRUE(synth->settle());
    const std::int64_t takenBefore = synth->snapshot().externalApplied;

    long baselineKiB = 0;
    std::string baseline;
    double baselineLongest = 0;
    {
        StallProbe probe;
        runFor(2000);
        baseline = probe.summary();
        baselineLongest = probe.longest();
        baselineKiB = residentKiB();
    }
    long afterWarmUpKiB = 0;
    StallProbe probe;
    flooder.runFlood(10000);
    // Counted in messages sent, which a busy machine spreads over more time: two seconds' worth
    // to warm up, ten in all.
    ASSERT_GE(waitFor([&] { return flooder.floodSent() >= 20000; }, 60000), 0) << "the sender stalled";
    afterWarmUpKiB = residentKiB();
    ASSERT_GE(waitFor([&] { return flooder.floodSent() >= 100000; }, 150000), 0) << "the sender stalled";
    flooder.runFlood(0);
    const long endKiB = residentKiB();
    const std::int64_t sent = flooder.floodSent();
    runFor(200);
    ASSERT_TRUE(synth->settle());
    const std::int64_t taken = synth->snapshot().externalApplied - takenBefore;

    reportFigure("MIDI flood: " + std::to_string(sent) + " messages, " + std::to_string(taken) +
                 " notes and transport events taken by the sound engine, the key lamp (shown at display rate) changed " +
                 std::to_string(lampChanges) + " times");
    reportFigure("MIDI flood: window timer gaps, before: " + baseline + "; during: " + probe.summary());
    reportFigure("MIDI flood: resident memory " + std::to_string(baselineKiB) + " KiB before, " +
                 std::to_string(afterWarmUpKiB) + " KiB after 2 s, " + std::to_string(endKiB) + " KiB after 10 s");
    EXPECT_GT(taken, 1000) << "the notes in the flood did not play";
    // A flood of notes keeps the lamp lit (shown at display rate); it must have lit.
    EXPECT_GE(lampChanges, 1) << "the key lamp did not follow";
#if !defined(__SANITIZE_ADDRESS__)
    // (AddressSanitizer keeps freed memory in quarantine, so there it grows by design.)
    EXPECT_LT(endKiB - afterWarmUpKiB, 1024) << "memory grew under the flood";
#endif
    // A window that handled the flood on its own thread would stall for far longer; a machine
    // that holds the window up for long showed it before the flood too.
    EXPECT_LT(probe.longest(), std::max(100.0, 2 * baselineLongest + 20)) << probe.summary() << "; before: " << baseline;

    // The flood may have stopped between a note-on and its note-off; the sender then
    // goes, and with it the lamp.
    flooder.close();
    EXPECT_GE(waitFor([&] { return !lampLit(); }), 0);

    // The program still plays.
    JackMidiSender keyboard;
    ASSERT_TRUE(plugIn(keyboard, "ks-test-keyboard"));
    keyboard.send({0x90, 64, 100});
    ASSERT_GE(waitFor([&] { return lampLit() && synth->voice.tone1 == 5; }), 0);
}

TEST_F(MidiFlood, ASenderThatVanishesMidNoteLeavesNoLampLit) {
    ASSERT_TRUE(startWithMidi("dummy"));
    JackMidiSender keyboard;
    ASSERT_TRUE(plugIn(keyboard, "ks-test-keyboard"));
    keyboard.send({0x90, 62, 100});
    ASSERT_GE(waitFor([&] { return lampLit(); }), 0);
    keyboard.close();
    const double ms = waitFor([&] { return !lampLit(); });
    reportFigure("key lamp dark " + std::to_string(ms) + " ms after its sender vanished mid-note");
    EXPECT_GE(ms, 0) << "the lamp stayed lit";
}

TEST_F(MidiFlood, APortDisconnectedWhilePlayingLeavesNoLampLit) {
    ASSERT_TRUE(startWithMidi("dummy"));
    JackMidiSender sequencer;
    ASSERT_TRUE(plugIn(sequencer, "ks-test-sequencer"));
    sequencer.send({0xFA});
    sequencer.send({0x90, 65, 100});
    ASSERT_GE(waitFor([&] { return lampLit() && running(); }), 0);
    ASSERT_TRUE(sequencer.disconnectFrom(form->midi()->jackPortName()));
    const double ms = waitFor([&] { return !lampLit(); });
    reportFigure("key lamp dark " + std::to_string(ms) + " ms after its port was disconnected mid-note");
    EXPECT_GE(ms, 0) << "the lamp stayed lit";
    // Reconnected, it plays again. JACK makes the connection part of its graph at a later
    // cycle, so a note sent at once may go nowhere: the note is sent once the connection is live.
    ASSERT_TRUE(sequencer.connectTo(form->midi()->jackPortName()));
    ASSERT_TRUE(live(sequencer));
    sequencer.send({0x90, 60, 100});
    EXPECT_GE(waitFor([&] { return lampLit() && synth->voice.tone1 == 1; }), 0)
        << "no note heard after the port was connected again";
}

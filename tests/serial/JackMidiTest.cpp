// The program played through its JACK MIDI port by another JACK client, as a keyboard
// or a sequencer would: what it plays is recorded by SDL's disk driver.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "FigureLog.h"
#include "JackMidiWindow.h"
#include "SignalAnalysis.h"

using namespace ks;
using namespace ks::test;

namespace {
constexpr double kRate = 22050;
using JackMidi = JackMidiWindow;

// The onsets of the changes between two harmonics, in samples, found with 360-sample
// windows moved 30 samples at a time; a change counts once the window is wholly the
// new harmonic, the same way at every change, so intervals between changes are exact
// to the hop.
std::vector<std::size_t> harmonicChanges(Samples s, int a, int b) {
    constexpr std::size_t kHop = 30, kWindow = 360;
    std::vector<std::size_t> at;
    int current = 0;
    for (std::size_t i = 0; i + kWindow <= s.size(); i += kHop) {
        const int h = dominantHarmonic(s.subspan(i, kWindow));
        if ((h == a || h == b) && h != current) {
            if (current != 0) at.push_back(i);
            current = h;
        }
    }
    return at;
}
}  // namespace

TEST_F(JackMidi, NotesPlayTheirTonesAndLightTheKeyLamp) {
    ASSERT_TRUE(startWithMidi("disk")) << "no JACK MIDI port";
    holdNotes();
    JackMidiSender keyboard;
    ASSERT_TRUE(plugIn(keyboard, "ks-test-keyboard"));
    runFor(300);

    for (int tone : {3, 7, 12}) {
        keyboard.send({0x90, static_cast<std::uint8_t>(59 + tone), 100});
        const double ms = waitFor([&] { return synth->voice.tone1 == tone && lampLit(); });
        ASSERT_GE(ms, 0) << "tone " << tone << " did not play";
        reportFigure("JACK note-on to the window showing its tone (snapshots at display rate): " + std::to_string(ms) + " ms");
        runFor(400);
        keyboard.send({0x80, static_cast<std::uint8_t>(59 + tone), 0});
        ASSERT_GE(waitFor([&] { return !lampLit(); }), 0) << "the lamp stayed lit after the note-off";
        EXPECT_EQ(synth->voice.tone1, tone) << "a note-off does not stop the note";
    }
    // Outside the octave from the base note: nothing.
    keyboard.send({0x90, 72, 100});
    keyboard.send({0x90, 59, 100});
    runFor(300);
    EXPECT_FALSE(lampLit());
    EXPECT_EQ(synth->voice.tone1, 12);
    closeWindow();

    const auto all = readRawS16(recordingPath());
    ASSERT_GT(all.size(), 1.5 * kRate);
    std::vector<int> heard;
    for (const auto& run : harmonicRuns(Samples(all), 10))
        if (run.harmonic != 0 && (heard.empty() || heard.back() != run.harmonic)) heard.push_back(run.harmonic);
    EXPECT_EQ(heard, (std::vector<int>{3, 7, 12})) << "tone k must sound at k x 61.25 Hz, in the order played";
}

TEST_F(JackMidi, TheBaseNoteFromTheMenuMovesTheOctave) {
    ASSERT_TRUE(startWithMidi("dummy"));
    JackMidiSender keyboard;
    ASSERT_TRUE(plugIn(keyboard, "ks-test-keyboard"));
    menuItem("mnubaseC3")->trigger();
    EXPECT_EQ(form->midi()->baseNote(), 48);
    keyboard.send({0x90, 48 + 4, 100});
    ASSERT_GE(waitFor([&] { return synth->voice.tone1 == 5; }), 0);
    menuItem("mnuoctaveup")->trigger();
    menuItem("mnuoctaveup")->trigger();
    EXPECT_TRUE(menuItem("mnubaseC5")->isChecked());
    EXPECT_FALSE(menuItem("mnubaseC3")->isChecked());
    keyboard.send({0x90, 72 + 8, 100});
    ASSERT_GE(waitFor([&] { return synth->voice.tone1 == 9; }), 0);
    // Kept for the next start.
    EXPECT_EQ(QSettings(QSettings::IniFormat, QSettings::UserScope, "kreidon-synth", "kreidon-synth")
                  .value("midi/baseNote").toInt(),
              72);
    menuItem("mnubaseC4")->trigger();
}

TEST_F(JackMidi, StartPlaysFromStepZeroContinueFromWhereItStoodStopStops) {
    ASSERT_TRUE(startWithMidi("dummy"));
    synth->panel.sltempo.setValue(100);
    JackMidiSender sequencer;
    ASSERT_TRUE(plugIn(sequencer, "ks-test-sequencer"));

    sequencer.send({0xFA});
    ASSERT_GE(waitFor([&] { return running(); }), 0) << "Start did not play";
    EXPECT_EQ(synth->stepno(), 0);
    EXPECT_TRUE(synth->panel.Timer3.enabled());
    runFor(750);
    sequencer.send({0xFC});
    ASSERT_GE(waitFor([&] { return !running(); }), 0) << "Stop did not stop";
    EXPECT_FALSE(synth->panel.Timer3.enabled());
    const int stoppedAt = synth->stepno();
    EXPECT_GE(stoppedAt, 5);
    runFor(300);
    EXPECT_EQ(synth->stepno(), stoppedAt) << "the sequencer went on after Stop";

    sequencer.send({0xFB});
    ASSERT_GE(waitFor([&] { return running(); }), 0) << "Continue did not play";
    EXPECT_EQ(synth->stepno(), stoppedAt) << "Continue must not go back to step 0";
    ASSERT_GE(waitFor([&] { return synth->stepno() == stoppedAt + 1; }, 400), 0) << "the next step was not played";

    sequencer.send({0xFA});
    ASSERT_GE(waitFor([&] { return synth->stepno() == 0; }), 0) << "Start must go back to step 0";
    sequencer.send({0xFC});
    ASSERT_GE(waitFor([&] { return !running(); }), 0);
}

TEST_F(JackMidi, FollowsAClockOf125MsAStepWithinOnePercent) {
    ASSERT_TRUE(startWithMidi("disk"));
    QElapsedTimer recording;
    recording.start();
    holdNotes();
    auto& p = synth->panel;
    for (int i = 0; i < kSteps; ++i) p.Slidertone[i].setValue(i % 2 ? 4 : 2);
    ASSERT_FALSE(menuItem("mnufollowclock")->isChecked()) << "following the clock is off until asked";

    // Step onsets as the lamps show them, on the UI thread.
    std::vector<double> redAt;
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kSteps; ++i)
        p.Picture4[i].listen([&](Colour c) {
            if (c == colours::red)
                redAt.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        });

    JackMidiSender sequencer;
    ASSERT_TRUE(plugIn(sequencer, "ks-test-sequencer"));
    sequencer.runClock(125, 1.0);  // a sender with a millisecond of jitter
    runFor(1000);
    EXPECT_EQ(p.sltempo.value(), 200) << "the clock must not set the tempo before it is followed";
    menuItem("mnufollowclock")->trigger();
    const double lockMs = waitFor([&] { return p.sltempo.value() == 125; }, 6000);
    ASSERT_GE(lockMs, 0) << "the tempo slider shows " << p.sltempo.value() << "; " << sequencer.pulsesSent()
                         << " clock pulses sent";
    reportFigure("MIDI clock followed " + std::to_string(lockMs) + " ms after Follow MIDI clock was checked");

    sequencer.send({0xFA});
    ASSERT_GE(waitFor([&] { return running(); }), 0);
    runFor(4000);
    EXPECT_EQ(p.sltempo.value(), 125) << "the tempo wobbled with the sender's jitter; " << sequencer.pulsesSent()
                                      << " clock pulses sent";
    sequencer.send({0xFC});
    ASSERT_GE(waitFor([&] { return !running(); }), 0);
    runFor(300);
    closeWindow();
    const double recordedSeconds = recording.nsecsElapsed() / 1e9;

    // The steps follow the clock on the device's sample clock: in the recording's own time
    // (22050 samples a second) the step is the clock's. SDL's disk driver writes faster than
    // that against the wall clock (it sleeps whole milliseconds a buffer), a real device does not.
    const auto all = readRawS16(recordingPath());
    const double fileRate = all.size() / recordedSeconds;
    const auto changes = harmonicChanges(Samples(all), 2, 4);
    ASSERT_GE(changes.size(), 25u) << "the steps were not heard";
    const double heardStep = (changes.back() - changes.front()) / 22.05 / (changes.size() - 1);
    ASSERT_GE(redAt.size(), 25u) << "the lamps did not follow the steps";
    reportFigure("step period heard at a MIDI clock of 125 ms a step: " + std::to_string(heardStep) + " ms over " +
                 std::to_string(changes.size() - 1) + " steps (the disk driver wrote " + std::to_string(fileRate) +
                 " samples a second)");
    EXPECT_NEAR(heardStep, 125, 1.25);
    // Stopped: no step after the Stop (the steps heard lie within the 4 s run).
    EXPECT_LT((changes.back() - changes.front()) / fileRate, 4.2);
}

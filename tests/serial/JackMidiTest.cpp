// The program played through its JACK MIDI port by another JACK client, as a keyboard
// or a sequencer would: what it plays is recorded by SDL's disk driver.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <chrono>
#include <functional>
#include <algorithm>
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

// Runs the event loop until `done` holds, allowing `ms` from the moment the sender's clock
// last ran late (a JACK server held up by a busy machine runs its cycles late, and the
// pulses due meanwhile go out in a bunch, which say nothing of the tempo) within a generous
// deadline; the milliseconds since the clock was last steady, or -1.
double waitWhileSteady(const JackMidiSender& sender, const std::function<bool()>& done, int ms) {
    QElapsedTimer overall, steady;
    overall.start();
    steady.start();
    std::int64_t late = sender.latePulses();
    while (!done()) {
        if (sender.latePulses() != late) {
            late = sender.latePulses();
            steady.restart();
        }
        if (steady.elapsed() > ms || overall.elapsed() > 120000) return -1;
        runFor(1);
    }
    return steady.nsecsElapsed() / 1e6;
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
        ASSERT_TRUE(waitForSound(400));
        keyboard.send({0x80, static_cast<std::uint8_t>(59 + tone), 0});
        ASSERT_GE(waitFor([&] { return !lampLit(); }), 0) << "the lamp stayed lit after the note-off";
        EXPECT_EQ(synth->voice.tone1, tone) << "a note-off does not stop the note";
    }
    // Outside the octave from the base note: nothing.
    keyboard.send({0x90, 72, 100});
    keyboard.send({0x90, 59, 100});
    ASSERT_TRUE(waitForSound(300));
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
    // The menu's first line names the port to connect to, and is no choice.
    QAction* ports = menuItem("mnumidiports");
    EXPECT_TRUE(ports->text().startsWith("JACK port ") || ports->text().contains(", JACK port ")) << ports->text().toStdString();
    EXPECT_TRUE(ports->text().endsWith(":midi_in")) << ports->text().toStdString();
    EXPECT_FALSE(ports->isEnabled());
    // The line under it says what to do with the port.
    QAction* next = menuItem("mnumidinext");
    EXPECT_TRUE(next->isVisible());
    EXPECT_FALSE(next->isEnabled());
    EXPECT_TRUE(next->text().startsWith("To play: connect a MIDI keyboard or program to ")) << next->text().toStdString();
    EXPECT_TRUE(next->text().contains("JACK patchbay")) << next->text().toStdString();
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
    ASSERT_GE(waitFor([&] { return synth->stepno() >= 5; }), 0) << "the steps did not run";
    sequencer.send({0xFC});
    ASSERT_GE(waitFor([&] { return !running(); }), 0) << "Stop did not stop";
    EXPECT_FALSE(synth->panel.Timer3.enabled());
    const int stoppedAt = synth->stepno();
    EXPECT_GE(stoppedAt, 5);
    ASSERT_TRUE(waitForSound(300));  // three steps' worth of sound
    EXPECT_EQ(synth->stepno(), stoppedAt) << "the sequencer went on after Stop";

    sequencer.send({0xFB});
    ASSERT_GE(waitFor([&] { return running(); }), 0) << "Continue did not play";
    EXPECT_EQ(synth->stepno(), stoppedAt) << "Continue must not go back to step 0";
    ASSERT_GE(waitFor([&] { return synth->stepno() != stoppedAt; }), 0) << "the next step was not played";
    // Forward from where it stood (a window held up on a busy machine may see a step or two late).
    const int movedOn = (synth->stepno() - stoppedAt + kSteps) % kSteps;
    EXPECT_GE(movedOn, 1);
    EXPECT_LE(movedOn, 3) << "Continue played from step " << synth->stepno() << ", not on from " << stoppedAt;

    sequencer.send({0xFA});
    ASSERT_GE(waitFor([&] { return synth->stepno() == 0; }), 0) << "Start must go back to step 0";
    sequencer.send({0xFC});
    ASSERT_GE(waitFor([&] { return !running(); }), 0);
}

TEST_F(JackMidi, FollowsAClockOf125MsAStepWithinOnePercent) {
    ASSERT_TRUE(startWithMidi("disk"));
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
    // Six seconds to follow a steady clock.
    const double lockMs = waitWhileSteady(sequencer, [&] { return p.sltempo.value() == 125; }, 6000);
    ASSERT_GE(lockMs, 0) << "the tempo slider shows " << p.sltempo.value() << "; " << sequencer.pulsesSent()
                         << " clock pulses sent, " << sequencer.latePulses() << " of them late";
    reportFigure("MIDI clock followed " + std::to_string(lockMs) +
                 " ms after Follow MIDI clock was checked (or the sender's clock last ran late)");

    sequencer.send({0xFA});
    ASSERT_GE(waitFor([&] { return running(); }), 0);
    const std::int64_t lateBefore = sequencer.latePulses();
    ASSERT_TRUE(waitForSound(4000));
    if (sequencer.latePulses() == lateBefore) {
        EXPECT_EQ(p.sltempo.value(), 125) << "the tempo wobbled with the sender's jitter; " << sequencer.pulsesSent()
                                          << " clock pulses sent";
    } else {
        // Bunched pulses may move it for a moment; a steady clock brings it back.
        EXPECT_GE(waitWhileSteady(sequencer, [&] { return p.sltempo.value() == 125; }, 6000), 0)
            << "the tempo did not come back to the clock's; the slider shows " << p.sltempo.value();
    }
    const std::int64_t lateDuringPlay = sequencer.latePulses() - lateBefore;
    sequencer.send({0xFC});
    ASSERT_GE(waitFor([&] { return !running(); }), 0);
    // Where the Stop was taken, in the recording (it starts at the engine's first sample).
    synth->pull();
    const std::int64_t stoppedBy = synth->snapshot().samples;
    ASSERT_TRUE(waitForSound(500));  // four steps more of sound, in which none may start
    closeWindow();

    // The steps follow the clock on the device's sample clock: in the recording's own time
    // (22050 samples a second) the step is the clock's.
    const auto all = readRawS16(recordingPath());
    const auto changes = harmonicChanges(Samples(all), 2, 4);
    ASSERT_GE(changes.size(), 25u) << "the steps were not heard";
    ASSERT_GE(redAt.size(), 25u) << "the lamps did not follow the steps";
    const double heardStep = (changes.back() - changes.front()) / 22.05 / (changes.size() - 1);
    reportFigure("step period heard at a MIDI clock of 125 ms a step: " + std::to_string(heardStep) + " ms over " +
                 std::to_string(changes.size() - 1) + " steps (" + std::to_string(lateDuringPlay) +
                 " pulses sent late meanwhile)");
    if (lateDuringPlay == 0) {
        EXPECT_NEAR(heardStep, 125, 1.25);
    } else {
        // Bunched pulses may have moved a few steps: the typical step, each found to a hop.
        std::vector<double> stepsMs;
        for (std::size_t k = 1; k < changes.size(); ++k) stepsMs.push_back((changes[k] - changes[k - 1]) / 22.05);
        std::nth_element(stepsMs.begin(), stepsMs.begin() + static_cast<long>(stepsMs.size() / 2), stepsMs.end());
        EXPECT_NEAR(stepsMs[stepsMs.size() / 2], 125, 1.25 + 30 / 22.05);
    }
    // No step after the Stop (a change is found up to a window after it began).
    EXPECT_LE(static_cast<std::int64_t>(changes.back()), stoppedBy + 360) << "a step after the Stop";
}

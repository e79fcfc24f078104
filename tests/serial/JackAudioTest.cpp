// The program's sound through its own JACK client, on the private JACK server that scripts/test
// starts (dummy backend): a player sends MIDI to the client's port at exact frames and a
// listener records its output port, both on the server's clock.
#include <gtest/gtest.h>

#include <QString>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <thread>
#include <vector>

#include "FigureLog.h"
#include "JackNoteProbe.h"
#include "engine/Synth.h"
#include "midi/EnginePerformanceSink.h"
#include "midi/MidiMapper.h"
#include "midi/jack/JackMidiInput.h"
#include "sound/jack/JackAudioDevice.h"

using namespace ks;
using namespace ks::test;

namespace {

constexpr float kThreshold = 0.002f;  // above the resampler's ringing of silence, far below a note

// Waits for `done`, with a deadline generous enough for a busy machine; false at the deadline.
bool waitUntil(const std::function<bool()>& done, int seconds = 20) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > giveUp) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

std::string figures(const char* what, std::vector<double> v, const char* unit, int decimals = 1) {
    std::sort(v.begin(), v.end());
    char line[256];
    std::snprintf(line, sizeof line, "%s over %zu: min %.*f, median %.*f, max %.*f %s", what, v.size(), decimals, v.front(),
                  decimals, v[v.size() / 2], decimals, v.back(), unit);
    return line;
}

// The synthesizer on its JACK device, with the device's MIDI port read in its cycle, as the
// program runs when a JACK server is there. Notes are short: full volume, gone in 10 ms.
class JackAudio : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariable("KS_JACK_SERVER_RUNNING") != "1")
            GTEST_SKIP() << "needs the JACK server that scripts/test starts";
        auto device = std::make_unique<JackAudioDevice>(nullptr, "ks-test-synth");
        device_ = device.get();
        synth_ = std::make_unique<Synth>(std::move(device));
        ASSERT_TRUE(synth_->InitAudio(0));
        synth_->startPlayback();
        synth_->applyStartValues();
        ASSERT_TRUE(device_->onJack());
        sink_ = std::make_unique<EnginePerformanceSink>(synth_->engine(), 1, feedback_);
        sink_->timesOnEngineTimeline(true);
        mapper_ = std::make_unique<MidiMapper>(*sink_, settings_);
        input_ = std::make_unique<JackMidiInput>(*mapper_);
        input_->attach(*device_);
        for (int i = 0; i < kSteps; ++i) {
            synth_->panel.VScroll1[i].setValue(100);
            synth_->panel.slider1[i].setValue(10);
            synth_->panel.Slidertone[i].setValue(5);
        }
        ASSERT_TRUE(synth_->settle());
    }
    void TearDown() override {
        input_.reset();
        synth_.reset();
    }

    bool plugIn(JackNoteProbe& probe, double seconds) {
        return probe.open("ks-test-probe", seconds) && probe.connect(device_->midiPortName(), device_->outputPortName(0)) &&
               waitUntil([&] { return probe.cycles() > 4; });
    }

    JackAudioDevice* device_ = nullptr;
    std::unique_ptr<Synth> synth_;
    MidiFeedback feedback_;
    MidiSettings settings_;
    std::unique_ptr<EnginePerformanceSink> sink_;
    std::unique_ptr<MidiMapper> mapper_;
    std::unique_ptr<JackMidiInput> input_;
};

// A note-on at a random frame of a cycle is heard at that frame plus the device's stated delay,
// on the engine's next millisecond at most: no block of its own, no other clock.
TEST_F(JackAudio, NoteOnIsHeardAtItsFramePlusTheStatedDelay) {
    JackNoteProbe probe;
    ASSERT_TRUE(plugIn(probe, 120));
    const int rate = probe.rate(), period = probe.period();
    const double delay = device_->delayFrames();
    const double grid = rate / 1000.0;  // a millisecond of the engine's grid, in the server's frames
    std::mt19937 random(20);
    std::vector<double> latencies;
    int sent = 0, disturbed = 0;
    while (latencies.size() < 100) {
        ASSERT_LT(++sent, 200) << "the player's messages kept missing their frames";
        const std::int64_t late = probe.late(), xruns = device_->xruns();
        const std::uint32_t at = probe.frameNow() + 3 * static_cast<std::uint32_t>(period) +
                                 static_cast<std::uint32_t>(random() % static_cast<unsigned>(period));
        ASSERT_TRUE(probe.sendAt(at, 0x90, 71, 100));
        ASSERT_TRUE(probe.sendAt(at + static_cast<std::uint32_t>(rate / 50), 0x80, 71, 0));
        const auto heardBy = static_cast<std::int64_t>(at - probe.firstFrame()) + rate / 10;
        ASSERT_TRUE(waitUntil([&] { return probe.recorded() > heardBy; })) << "the recording stalled";
        // A cycle held up by the machine: the message went late, or the server had an xrun
        // (counted by the xrun test): the note says nothing of the program's latency.
        if (probe.late() != late || device_->xruns() != xruns) {
            ++disturbed;
            continue;
        }
        // From the click the player sent with the note-on to the sound, both in the recording.
        const std::int64_t click = probe.clickAfter(static_cast<std::int32_t>(at - probe.firstFrame()) - 2 * period);
        ASSERT_GE(click, 0) << "note " << latencies.size() << " has no click";
        const std::int64_t onset = probe.onsetAfterIndex(click, kThreshold);
        ASSERT_GE(onset, 0) << "note " << latencies.size() << " was not heard";
        latencies.push_back(static_cast<double>(onset - click));
    }
    reportFigure(figures("JACK MIDI note-on to its first sample at the output port, in server frames", latencies,
                         "frames") +
                 " (stated delay " + std::to_string(delay) + " frames, period " + std::to_string(period) + " at " +
                 std::to_string(rate) + " Hz; " + std::to_string(disturbed) + " notes left out for an xrun)");
    EXPECT_LE(*std::max_element(latencies.begin(), latencies.end()), delay + grid + 1);
    // Nothing is heard before its time: only the converter's ringing comes before the onset,
    // never more than the converter's own delay (the half of its filter).
    EXPECT_GE(*std::min_element(latencies.begin(), latencies.end()), delay - device_->converterDelayFrames());
}

// MIDI Start at a random frame starts the sequencer on that frame's millisecond: its first step,
// one step period on, is heard at the frame plus the stated delay plus the period. Stop stops it.
TEST_F(JackAudio, StartAtAFrameStartsTheStepsOnItsMillisecond) {
    constexpr int kStepMs = 50;
    JackNoteProbe probe;
    ASSERT_TRUE(plugIn(probe, 60));
    synth_->panel.sltempo.setValue(kStepMs);
    ASSERT_TRUE(synth_->settle());
    const int rate = probe.rate(), period = probe.period();
    const double delay = device_->delayFrames(), grid = rate / 1000.0, stepFrames = rate * kStepMs / 1000.0;
    std::mt19937 random(30);
    std::vector<double> latencies;
    int tries = 0;
    while (latencies.size() < 10) {
        ASSERT_LT(++tries, 40) << "the player's messages kept missing their frames";
        const std::int64_t late = probe.late(), xruns = device_->xruns();
        const std::uint32_t at = probe.frameNow() + 3 * static_cast<std::uint32_t>(period) +
                                 static_cast<std::uint32_t>(random() % static_cast<unsigned>(period));
        // A note-on at the same frame marks it with a click; it plays outside the octave: silence.
        ASSERT_TRUE(probe.sendAt(at, 0x90, 20, 100));
        ASSERT_TRUE(probe.sendAt(at, 0xFA, 0, 0));
        ASSERT_TRUE(probe.sendAt(at + static_cast<std::uint32_t>(stepFrames * 1.5), 0xFC, 0, 0));
        const auto heardBy = static_cast<std::int64_t>(at - probe.firstFrame()) + static_cast<std::int64_t>(stepFrames * 3);
        ASSERT_TRUE(waitUntil([&] { return probe.recorded() > heardBy; })) << "the recording stalled";
        if (probe.late() != late || device_->xruns() != xruns) continue;
        const std::int64_t click = probe.clickAfter(static_cast<std::int32_t>(at - probe.firstFrame()) - 2 * period);
        ASSERT_GE(click, 0);
        const std::int64_t onset = probe.onsetAfterIndex(click, kThreshold);
        ASSERT_GE(onset, 0) << "start " << latencies.size() << " played nothing";
        latencies.push_back(static_cast<double>(onset - click) - stepFrames);
        // The Stop came before the second step: nothing more until the next Start.
        EXPECT_LT(probe.onsetAfterIndex(onset + static_cast<std::int64_t>(stepFrames / 2), kThreshold), 0)
            << "a step played after Stop";
    }
    reportFigure(figures("JACK MIDI Start to its first step at the output port, less the step period, in server frames",
                         latencies, "frames"));
    EXPECT_LE(*std::max_element(latencies.begin(), latencies.end()), delay + grid + 1);
    EXPECT_GE(*std::min_element(latencies.begin(), latencies.end()), delay - device_->converterDelayFrames());
}

// MIDI clock read in the cycle carries the engine's own times: with "Follow MIDI clock" on, a
// clock of 125 ms a step sets the step period to 125 ms, exactly, the pulses being on exact frames.
TEST_F(JackAudio, ClockPulsesAtExactFramesSetTheStepPeriod) {
    JackNoteProbe probe;
    ASSERT_TRUE(plugIn(probe, 30));
    settings_.followClock = true;
    const std::uint32_t pulseFrames = static_cast<std::uint32_t>(probe.rate() / 48);  // 125 ms / 6
    std::uint32_t at = probe.frameNow() + 4 * static_cast<std::uint32_t>(probe.period());
    for (int i = 0; i < 6 * 24; ++i, at += pulseFrames) ASSERT_TRUE(probe.sendAt(at, 0xF8, 0, 0));
    std::optional<int> period;
    ASSERT_TRUE(waitUntil([&] {
        if (auto t = feedback_.takeTempo()) period = t;
        return period == 125 || probe.recorded() > static_cast<std::int64_t>(at - probe.firstFrame());
    })) << "the recording stalled";
    if (probe.late() > 0) GTEST_SKIP() << "pulses went late on a busy server: they say nothing of the tempo";
    ASSERT_TRUE(period.has_value()) << "the clock was not followed";
    EXPECT_EQ(*period, 125);
}

// The sequencer's steps, at 50 ms each, start at the output port on the tempo's grid: the
// engine's millisecond boundaries converted at a fixed delay, to a sample of 22050 Hz.
TEST_F(JackAudio, StepOnsetsAtTheOutputPortKeepTheTemposGrid) {
    constexpr int kStepMs = 50, kStepsHeard = 64;
    JackNoteProbe probe;
    ASSERT_TRUE(plugIn(probe, 30));
    // Every column sounds alike, so that every onset is found the same way.
    auto& p = synth_->panel;
    for (int i = 1; i < kSteps; ++i) {
        p.Slidertl1[i].setValue(p.Slidertl1[0].value());
        p.Sliderw21[i].setValue(p.Sliderw21[0].value());
        p.Slideramsp1[i].setValue(p.Slideramsp1[0].value());
        p.Slideramsp21[i].setValue(p.Slideramsp21[0].value());
        p.Sliderfm1[i].setValue(p.Sliderfm1[0].value());
    }
    p.sltempo.setValue(kStepMs);
    synth_->play();
    const int rate = probe.rate();
    // Between two steps: 40 ms of silence, exactly zero (the engine's silence is, and the
    // converter's filter turns zeros into zeros). A step is found at its first sample that is
    // not, the same way whatever the phase of its waveform: the start of the filter's ringing.
    const std::int64_t quietFrames = rate * 20 / 1000;
    std::vector<std::int64_t> onsets;
    std::int64_t scanned = 0, quiet = 0, xruns = device_->xruns();
    int disturbed = 0;
    ASSERT_TRUE(waitUntil([&] {
        const std::int64_t n = probe.recorded();
        for (; scanned < n && static_cast<int>(onsets.size()) < kStepsHeard + 1; ++scanned) {
            if (probe.sample(scanned) == 0.0f) {
                ++quiet;
                continue;
            }
            if (quiet >= quietFrames) onsets.push_back(scanned);
            quiet = 0;
        }
        if (device_->xruns() != xruns && disturbed < 8) {
            // The server had an xrun (the xrun test counts them): these steps start again.
            xruns = device_->xruns();
            onsets.clear();
            ++disturbed;
        }
        return static_cast<int>(onsets.size()) > kStepsHeard;
    }, 60)) << "heard " << onsets.size() << " steps";
    // The first onset may be one cut short by the start of the recording.
    onsets.erase(onsets.begin());
    const double stepFrames = rate * kStepMs / 1000.0;
    std::vector<double> off;
    for (std::size_t k = 0; k < onsets.size(); ++k)
        off.push_back(static_cast<double>(onsets[k] - onsets[0]) - static_cast<double>(k) * stepFrames);
    std::vector<double> sorted = off;
    std::sort(sorted.begin(), sorted.end());
    const double middle = sorted[sorted.size() / 2];
    std::vector<double> deviationsMs;
    for (double o : off) deviationsMs.push_back(std::abs(o - middle) * 1000.0 / rate);
    reportFigure(figures("JACK step onsets at the output port off the tempo's grid (50 ms steps)", deviationsMs, "ms", 3) +
                 " (" + std::to_string(disturbed) + " runs of steps left out for an xrun)");
    EXPECT_LE(*std::max_element(deviationsMs.begin(), deviationsMs.end()), 0.1);
}

}  // namespace

// The program's share of the JACK cycle at 48 kHz and 128 frames: its xruns and the server's DSP
// load while it plays, beside a reference client that only copies silence: by turns with a second
// such client in the program's place and with the program, over the same lengths of time in the
// same run. KS_JACK_LOAD_SECONDS sets each length (30 by default; scripts/jack_long_run.sh runs
// ten minutes).
#include <gtest/gtest.h>

#include <jack/jack.h>

#include <QString>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "FigureLog.h"
#include "engine/Synth.h"
#include "sound/jack/JackAudioDevice.h"

using namespace ks;
using namespace ks::test;

namespace {

// A client that copies its input (nothing is connected: silence) to its output, and counts the
// server's xruns.
class SilenceCopier {
public:
    ~SilenceCopier() {
        if (client_) jack_client_close(client_);
    }
    bool open(const char* name = "ks-test-reference") {
        jack_status_t status{};
        client_ = jack_client_open(name, JackNoStartServer, &status);
        if (!client_) return false;
        in_ = jack_port_register(client_, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        out_ = jack_port_register(client_, "out", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        return in_ && out_ && jack_set_process_callback(client_, &SilenceCopier::process, this) == 0 &&
               jack_set_xrun_callback(client_, &SilenceCopier::xrun, this) == 0 && jack_activate(client_) == 0;
    }
    // Plays into the first playback port, as the program does.
    void connectToPlayback() {
        if (const char** ports = jack_get_ports(client_, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsPhysical | JackPortIsInput)) {
            if (ports[0]) jack_connect(client_, jack_port_name(out_), ports[0]);
            jack_free(ports);
        }
    }
    jack_client_t* client() const { return client_; }
    std::int64_t xruns() const { return xruns_.load(); }
    std::int64_t cycles() const { return cycles_.load(); }

private:
    static int process(jack_nframes_t frames, void* arg) {
        auto* self = static_cast<SilenceCopier*>(arg);
        const auto* in = static_cast<const float*>(jack_port_get_buffer(self->in_, frames));
        auto* out = static_cast<float*>(jack_port_get_buffer(self->out_, frames));
        std::copy(in, in + frames, out);
        ++self->cycles_;
        return 0;
    }
    static int xrun(void* arg) {
        ++static_cast<SilenceCopier*>(arg)->xruns_;
        return 0;
    }
    jack_client_t* client_ = nullptr;
    jack_port_t* in_ = nullptr;
    jack_port_t* out_ = nullptr;
    std::atomic<std::int64_t> xruns_{0}, cycles_{0};
};

struct Window {
    std::int64_t xruns = 0, cycles = 0;
    double meanLoad = 0;
};

// How many more xruns than the silent client the program may have before it is to blame. Were
// xruns single random events of one rate, the difference of the two counts would spread by the
// square root of their sum. On a busy machine they come in bursts: over 15 runs of this test
// beside a busy loop, (playing - alone) / sqrt(playing + alone) spread by 1.5, so the bound is
// three times that spread, plus two.
std::int64_t allowedXrunExcess(std::int64_t alone, std::int64_t playing) {
    const double sum = static_cast<double>(std::max<std::int64_t>(alone + playing, 1));
    return 2 + static_cast<std::int64_t>(std::ceil(3 * 1.5 * std::sqrt(sum)));
}

std::string joined(const std::vector<std::int64_t>& counts) {
    std::string text;
    for (std::int64_t n : counts) text += (text.empty() ? "" : " ") + std::to_string(n);
    return text;
}

// The reference's xruns and cycles, and the server's mean DSP load read every 50 ms, over `seconds`.
Window measure(SilenceCopier& reference, int seconds) {
    const std::int64_t xruns = reference.xruns(), cycles = reference.cycles();
    double load = 0;
    int readings = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        load += jack_cpu_load(reference.client());
        ++readings;
    }
    return {reference.xruns() - xruns, reference.cycles() - cycles, readings ? load / readings : 0};
}

TEST(JackCycleLoad, TheProgramAddsNoXrunsAtA128FramePeriodAndReportsItsShareOfTheCycle) {
    if (qEnvironmentVariable("KS_JACK_SERVER_RUNNING") != "1") GTEST_SKIP() << "needs the JACK server that scripts/test starts";
    const int seconds = std::max(10, qEnvironmentVariableIntValue("KS_JACK_LOAD_SECONDS") > 0
                                        ? qEnvironmentVariableIntValue("KS_JACK_LOAD_SECONDS")
                                        : 30);
    SilenceCopier reference;
    ASSERT_TRUE(reference.open());
    const jack_nframes_t before = jack_get_buffer_size(reference.client());
    ASSERT_EQ(jack_set_buffer_size(reference.client(), 128), 0) << "the server keeps its period";
    struct Restore {
        jack_client_t* c;
        jack_nframes_t frames;
        ~Restore() { jack_set_buffer_size(c, frames); }
    } restore{reference.client(), before};
    ASSERT_EQ(jack_get_buffer_size(reference.client()), 128u);
    ASSERT_EQ(jack_get_sample_rate(reference.client()), 48000u);

    // Windows of five seconds, alone and playing by turns, so that the machine's other work
    // weighs on both alike.
    constexpr int kWindow = 5;
    Window alone, playing;
    std::int64_t own = 0;
    auto add = [](Window& sum, const Window& w, int windows) {
        sum.xruns += w.xruns;
        sum.cycles += w.cycles;
        sum.meanLoad += (w.meanLoad - sum.meanLoad) / windows;
    };
    std::vector<std::int64_t> aloneCounts, playingCounts;
    // A client in the program's place that only copies silence: the same number of clients woken
    // every cycle, joining and leaving the graph as the program does.
    auto measureAlone = [&](int i) {
        SilenceCopier standIn;
        if (!standIn.open("ks-test-stand-in")) return false;
        standIn.connectToPlayback();
        const Window w = measure(reference, kWindow);
        add(alone, w, i);
        aloneCounts.push_back(w.xruns);
        return true;
    };
    for (int i = 1; i <= seconds / kWindow; ++i) {
        // Which comes first turns with every pair, so that neither a drift of the machine's load
        // nor a disturbance that comes every ten seconds falls on one side only.
        const bool aloneFirst = i % 2 == 1;
        if (aloneFirst) ASSERT_TRUE(measureAlone(i));
        auto device = std::make_unique<JackAudioDevice>(nullptr, "ks-test-load");
        JackAudioDevice* jack = device.get();
        Synth synth(std::move(device));
        ASSERT_TRUE(synth.InitAudio(0));
        synth.startPlayback();
        synth.applyStartValues();
        ASSERT_TRUE(jack->onJack());
        ASSERT_EQ(jack->period(), 128);
        // Both oscillators busy and a step every 50 ms, every column sounding.
        for (int c = 0; c < kSteps; ++c) {
            synth.panel.Slidertone[c].setValue(1 + c % 24);
            synth.panel.Sliderfm1[c].setValue(c % 3 == 0 ? 0 : 40);
            synth.panel.Slideramsp1[c].setValue(30 + c);
        }
        synth.panel.sltempo.setValue(50);
        synth.play();
        ASSERT_TRUE(synth.settle());
        const std::int64_t ownBefore = jack->xruns();
        const Window w = measure(reference, kWindow);
        add(playing, w, i);
        playingCounts.push_back(w.xruns);
        own += jack->xruns() - ownBefore;
        synth.ReleaseAudio();
        if (!aloneFirst) ASSERT_TRUE(measureAlone(i));
    }
    char line[400];
    std::snprintf(line, sizeof line,
                  "JACK at 48000 Hz, 128 frames, %d s each in turns of 5 s: xruns with a client that copies silence in the "
                  "program's place %lld (%lld cycles), with the program playing %lld (%lld cycles; the program's callback "
                  "saw %lld)",
                  seconds, static_cast<long long>(alone.xruns), static_cast<long long>(alone.cycles),
                  static_cast<long long>(playing.xruns), static_cast<long long>(playing.cycles), static_cast<long long>(own));
    reportFigure(line);
    reportFigure("JACK xruns in each 5 s window, with the silent client: " + joined(aloneCounts) +
                 "; with the program: " + joined(playingCounts));
    std::snprintf(line, sizeof line,
                  "JACK DSP load at 48000 Hz, 128 frames: %.2f %% with a silent client in the program's place, %.2f %% "
                  "with the program playing: the program's own share %.2f %% of the cycle",
                  alone.meanLoad, playing.meanLoad, playing.meanLoad - alone.meanLoad);
    reportFigure(line);
    // The cycles went on; a busy machine's xruns come in both windows alike, and the program adds
    // none beyond the spread of the difference of the two counts.
    EXPECT_GT(playing.cycles, static_cast<std::int64_t>(seconds) * 48000 / 128 / 2);
    EXPECT_LE(playing.xruns - alone.xruns, allowedXrunExcess(alone.xruns, playing.xruns))
        << "with the silent client " << joined(aloneCounts) << ", with the program " << joined(playingCounts);
}

}  // namespace

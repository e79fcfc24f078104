// The engine on the audio clock, rendered offline: what every sample holds, when the ticks
// and the steps happen, and how a note decays.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "FakeAudioDevice.h"
#include "engine/Synth.h"
#include "engine/TimelineClock.h"
#include "sound/ResampledStream.h"

using namespace ks;

namespace {

// A started synthesizer whose column 0 plays oscillator 1 on shape "2" (floor(sin x): -A or 0)
// at tone 12: every millisecond of output holds samples at exactly -level x 256, so the level
// in force at each millisecond can be read off the samples.
struct Rendered {
    Synth synth{std::make_unique<test::FakeAudioDevice>()};
    std::vector<std::int16_t> out;

    Rendered() {
        EXPECT_TRUE(synth.InitAudio(0));
        synth.startPlayback();
        synth.applyStartValues();
        for (int i = 0; i < kSteps; ++i) synth.panel.Slidertl1[i].setValue(1);
        EXPECT_TRUE(synth.settle());
    }
    std::int64_t sample() const { return synth.engine().snapshot().samples; }
    void render(int frames) {
        const std::size_t at = out.size();
        out.resize(at + static_cast<std::size_t>(frames));
        synth.engine().render(out.data() + at, frames);
        synth.pull();
    }
    void renderMs(int ms) { render(static_cast<int>(SoundEngine::boundarySample(ms))); }
    // The level in force during millisecond `ms`, in output rendered from sample `from` on.
    int levelAt(std::int64_t ms, std::int64_t from) const {
        const auto a = static_cast<std::size_t>(std::max<std::int64_t>(SoundEngine::boundarySample(ms) - from, 0));
        const auto b = static_cast<std::size_t>(SoundEngine::boundarySample(ms + 1) - from);
        const int lowest = *std::min_element(out.begin() + static_cast<long>(a), out.begin() + static_cast<long>(b));
        return -lowest / 256;
    }
};

}  // namespace

TEST(SoundEngine, ANoteDecaysByItsAmountEveryMillisecondOfSound) {
    Rendered r;
    r.synth.panel.slider1[0].setValue(10);
    r.synth.keyDown('M');  // tone 12
    ASSERT_TRUE(r.synth.settle());
    const std::int64_t start = r.synth.snapshot().waveformTicks - 1;  // the millisecond it landed on
    const std::int64_t from = r.sample();
    r.out.clear();
    r.render(static_cast<int>(SoundEngine::boundarySample(start + 14) - r.sample()));
    // The first trigger after start-up plays at level 100 (the start level is above 90).
    const int expected[] = {100, 90, 80, 70, 60, 50, 40, 30, 20, 10, 0, 0, 0, 0};
    for (int k = 0; k < 14; ++k) EXPECT_EQ(r.levelAt(start + k, from), expected[k]) << "millisecond " << k;

    // A later note (level 0 now, raised to the step volume 90): full level for its first
    // millisecond, then down by 10 each, although the decay has been running all along.
    r.synth.keyDown('M');
    ASSERT_TRUE(r.synth.settle());
    const std::int64_t second = r.synth.snapshot().waveformTicks - 1;
    const std::int64_t from2 = r.sample();
    r.out.clear();
    r.render(static_cast<int>(SoundEngine::boundarySample(second + 11) - from2));
    for (int k = 0; k < 11; ++k) EXPECT_EQ(r.levelAt(second + k, from2), std::max(0, 90 - 10 * k)) << "ms " << k;
}

TEST(SoundEngine, ThousandTicksAndDecayTicksPerSecondOfSound) {
    Rendered r;
    r.synth.keyDown('Z');
    r.synth.settle();
    const EngineSnapshot before = r.synth.snapshot();
    r.render(SoundEngine::kRate * 3);
    const EngineSnapshot& after = r.synth.snapshot();
    EXPECT_EQ(after.samples - before.samples, 3 * SoundEngine::kRate);
    EXPECT_EQ(after.waveformTicks - before.waveformTicks, 3000);
    EXPECT_EQ(after.decayTicks - before.decayTicks, 3000);
}

// Steps fall on the tempo's grid of milliseconds, counted from the millisecond "play" landed
// on, and a new tempo counts from the last step.
TEST(SoundEngine, StepsStartOnTheTempoGrid) {
    struct Case { int tempo; int steps; };
    for (const Case c : {Case{75, 12}, Case{200, 5}, Case{1, 40}, Case{33, 20}}) {
        Rendered r;
        for (int i = 0; i < kSteps; ++i) {
            r.synth.panel.Slidertone[i].setValue(12);
            r.synth.panel.slider1[i].setValue(25);  // 90, 65, 40, 15, 0: silent before the next step
        }
        r.synth.panel.sltempo.setValue(c.tempo);
        r.synth.play();
        r.synth.settle();
        const std::int64_t playMs = r.synth.snapshot().waveformTicks - 1;
        const std::int64_t from = r.sample();
        r.out.clear();
        r.render(static_cast<int>(SoundEngine::boundarySample(playMs + (c.steps + 1) * c.tempo) - from));
        EXPECT_EQ(r.synth.snapshot().steps, c.steps) << "tempo " << c.tempo;
        if (c.tempo < 5) continue;  // notes overlap: no silence between steps to see
        for (int n = 1; n <= c.steps; ++n) {
            const std::int64_t grid = SoundEngine::boundarySample(playMs + n * c.tempo) - from;
            // Silent just before the grid point, sounding within the step's first millisecond.
            const auto at = static_cast<std::size_t>(grid);
            EXPECT_EQ(r.out[at - 1], 0) << "tempo " << c.tempo << " step " << n;
            const auto first = std::find_if(r.out.begin() + static_cast<long>(at), r.out.end(),
                                            [](std::int16_t v) { return v != 0; });
            EXPECT_LT(first - (r.out.begin() + static_cast<long>(at)), 23) << "tempo " << c.tempo << " step " << n;
        }
    }

    Rendered r;
    r.synth.panel.sltempo.setValue(100);
    r.synth.play();
    r.synth.advance(250);  // steps at 100 and 200 after play
    ASSERT_EQ(r.synth.snapshot().steps, 2);
    r.synth.panel.sltempo.setValue(30);  // 200 + 30 lies behind: the next step comes at once
    r.synth.advance(1);
    EXPECT_EQ(r.synth.snapshot().steps, 3);
    r.synth.advance(29);
    EXPECT_EQ(r.synth.snapshot().steps, 3);
    r.synth.advance(1);
    EXPECT_EQ(r.synth.snapshot().steps, 4);
}

TEST(SoundEngine, LampsAndPositionComeBackThroughTheSnapshot) {
    Rendered r;
    r.synth.panel.Slidertone[0].setValue(4);
    r.synth.panel.sltempo.setValue(10);
    r.synth.play();
    r.synth.advance(1);
    EXPECT_EQ(r.synth.panel.Picture3.colour(), colours::green);
    r.synth.advance(10);
    EXPECT_EQ(r.synth.stepno(), 1);
    EXPECT_EQ(r.synth.panel.Picture4[1].colour(), colours::red);
    EXPECT_EQ(r.synth.panel.picon[0].colour(), colours::green);
    EXPECT_EQ(r.synth.voice.tone1, 4);
    r.synth.stop();
    r.synth.advance(50);
    EXPECT_EQ(r.synth.stepno(), 1);
    EXPECT_EQ(r.synth.panel.Picture3.colour(), colours::black);
}

TEST(SoundEngine, AResetReachesTheEngineWholeBeforeTheNextStep) {
    Rendered r;
    for (auto* row : r.synth.panel.stepRows())
        for (auto& s : *row) s.setValue(s.max());
    r.synth.settle();
    r.synth.resetButton();  // 257 slider events in one go
    r.synth.keyDown('Z');
    r.synth.advance(1);
    EXPECT_EQ(r.synth.voice.damount, 0);
    EXPECT_EQ(r.synth.voice.amsp, 0);
    EXPECT_EQ(r.synth.panel.Optos1.selected(), 0);
}

TEST(TimelineClock, FollowsJitteryBlocksAndRestartsAfterABreak) {
    TimelineClock t(22050);
    const double blockNs = 128 * 1e9 / 22050;
    std::int64_t sample = 0;
    const std::int64_t origin = 1'000'000'000;
    // Blocks asked for up to 2 ms early or late around the device's own clock.
    for (int k = 0; k < 400; ++k) {
        const double jitter = ((k * 7919) % 41 - 20) * 1e5;
        t.blockStarts(origin + static_cast<std::int64_t>(k * blockNs + jitter), sample);
        sample += 128;
    }
    const std::int64_t ns = origin + static_cast<std::int64_t>(400 * blockNs);
    EXPECT_NEAR(static_cast<double>(t.sampleAt(ns)), static_cast<double>(sample), 0.5e-3 * 22050)
        << "the map strays less than half a millisecond";
    // The device stopped for a second and came back: the map starts again from there.
    t.blockStarts(ns + 1'000'000'000, sample);
    EXPECT_EQ(t.sampleAt(ns + 1'000'000'000), sample);
}

namespace {
// A device that says it plays in real time; the test renders its blocks on a clock of its own.
struct RealTimeFake : test::FakeAudioDevice {
    bool realTime() const override { return true; }
};
std::int64_t fakeNowNs = 0;

// Plays on a wall clock the test sets, every step a 4 ms note of shape "2" (-A or 0).
bool startShortNotesOnTheFakeClock(Synth& synth) {
    synth.engine().setWallClock([] { return fakeNowNs; });
    fakeNowNs = 0;
    if (!synth.InitAudio(0)) return false;
    synth.startPlayback();
    synth.applyStartValues();
    for (int i = 0; i < kSteps; ++i) {
        synth.panel.Slidertl1[i].setValue(1);
        synth.panel.slider1[i].setValue(25);
    }
    return true;
}
}  // namespace

// Something that happens at wall time t is heard one block later, on the first millisecond
// boundary at or after that point of the timeline: never at the next block's start, never
// more than a millisecond late.
TEST(SoundEngine, EventsLandOneBlockAfterTheyHappenOnTheirOwnMillisecond) {
    Synth synth(std::make_unique<RealTimeFake>());
    ASSERT_TRUE(startShortNotesOnTheFakeClock(synth));
    constexpr int kBlock = 256;
    const double blockNs = kBlock * 1e9 / SoundEngine::kRate;
    const double nsPerSample = 1e9 / SoundEngine::kRate;
    std::vector<std::int16_t> out;
    std::vector<std::int64_t> expected;
    // Every fourth block a note arrives, at a different point between two blocks each time.
    const double offsetsMs[] = {0.0, 0.3, 2.1, 5.5, 7.77, 9.9, 11.5, 4.05};
    for (int k = 0; k < 80; ++k) {
        fakeNowNs = static_cast<std::int64_t>(k * blockNs);
        out.resize(out.size() + kBlock);
        synth.engine().render(out.data() + out.size() - kBlock, kBlock);
        if (k >= 4 && k % 8 == 4) {
            const double at = k * blockNs + offsetsMs[(k / 8) % 8] * 1e6;
            EngineEvent note = EngineEvent::of(EngineEventKind::Note, 12);
            note.timeNs = static_cast<std::int64_t>(at);
            synth.engine().postExternal(0, note);
            // The sample rendered at that moment, one block on, then the next boundary.
            const auto target = static_cast<std::int64_t>(std::floor(at / nsPerSample)) + kBlock;
            std::int64_t ms = target * 20 / 441;
            while (SoundEngine::boundarySample(ms) < target) ++ms;
            expected.push_back(ms);
        }
    }
    std::vector<std::int64_t> heard;
    for (std::int64_t ms = 1; SoundEngine::boundarySample(ms + 1) <= static_cast<std::int64_t>(out.size()); ++ms) {
        auto silent = [&](std::int64_t m) {
            for (auto i = SoundEngine::boundarySample(m); i < SoundEngine::boundarySample(m + 1); ++i)
                if (out[static_cast<std::size_t>(i)] != 0) return false;
            return true;
        };
        if (silent(ms - 1) && !silent(ms)) heard.push_back(ms);
    }
    EXPECT_EQ(heard, expected);
}

namespace {
struct KeepAll : BlockTap {
    std::vector<std::int16_t> samples;
    void push(const std::int16_t* s, int frames) override { samples.insert(samples.end(), s, s + frames); }
};
// The milliseconds at which sound starts after a silent one.
std::vector<std::int64_t> onsetsMs(const std::vector<std::int16_t>& out) {
    std::vector<std::int64_t> heard;
    auto silent = [&](std::int64_t m) {
        for (auto i = SoundEngine::boundarySample(m); i < SoundEngine::boundarySample(m + 1); ++i)
            if (out[static_cast<std::size_t>(i)] != 0) return false;
        return true;
    };
    for (std::int64_t ms = 1; SoundEngine::boundarySample(ms + 1) <= static_cast<std::int64_t>(out.size()); ++ms)
        if (silent(ms - 1) && !silent(ms)) heard.push_back(ms);
    return heard;
}
std::int64_t firstMsAtOrAfter(std::int64_t sample) {
    std::int64_t ms = sample * 20 / 441;
    while (SoundEngine::boundarySample(ms) < sample) ++ms;
    return ms;
}
}  // namespace

// Rendered as the JACK device renders it, in chunks through a resampler, a period of 128 frames
// at 48 kHz at a time: an event on the engine's own timeline (MIDI read in the cycle) lands on the
// first millisecond at or after its own sample; one from the window, stamped on the steady clock
// during a period, one period later, on its own millisecond (the map's rounding may move it by one).
TEST(SoundEngine, OnADevicesPeriodsTimelineEventsLandOnTheirSampleAndTheWindowsOnePeriodLater) {
    Synth synth(std::make_unique<RealTimeFake>());
    ASSERT_TRUE(startShortNotesOnTheFakeClock(synth));
    KeepAll tap;
    synth.engine().setTap(&tap);
    SoundEngine& engine = synth.engine();
    engine.pacedByDevice(true);
    ResampledStream stream(48000, 1024);
    ASSERT_TRUE(stream.ok());
    const double ratio = stream.resampler().ratio();
    constexpr int kPeriod = 128;
    const double periodNs = kPeriod * 1e9 / 48000, nsPerSample = 1e9 / SoundEngine::kRate;
    const int latency = static_cast<int>(std::ceil(kPeriod / ratio));
    std::vector<float> out(kPeriod);
    std::vector<std::int64_t> midiExpected, windowExpected;
    for (int k = 0; k < 400; ++k) {
        fakeNowNs = static_cast<std::int64_t>(k * periodNs);
        const double first = stream.sourceFrameFor(stream.framesOut());
        engine.periodStarts(fakeNowNs, static_cast<std::int64_t>(std::floor(first)), latency);
        if (k >= 10 && k % 20 == 5) {
            const int frame = (k * 37) % kPeriod;
            EngineEvent note = EngineEvent::of(EngineEventKind::Note, 12);
            note.clock = EventClock::Timeline;
            note.timeNs = SoundEngine::timelineNs(first + frame / ratio);
            engine.postExternal(1, note);
            midiExpected.push_back(firstMsAtOrAfter(static_cast<std::int64_t>(std::ceil(first + frame / ratio))));
        }
        if (k >= 10 && k % 20 == 15) {
            // Pressed during the period before this one: heard a period after it happened.
            const double at = fakeNowNs - periodNs * ((k / 20) % 7 + 0.5) / 7;
            EngineEvent note = EngineEvent::of(EngineEventKind::Note, 12);
            note.timeNs = static_cast<std::int64_t>(at);
            engine.postExternal(0, note);
            const double sampleThen = first - (fakeNowNs - at) / nsPerSample;
            windowExpected.push_back(firstMsAtOrAfter(static_cast<std::int64_t>(std::floor(sampleThen)) + latency));
        }
        stream.pull(engine, out.data(), kPeriod);
    }
    synth.engine().setTap(nullptr);
    const std::vector<std::int64_t> heard = onsetsMs(tap.samples);
    ASSERT_EQ(heard.size(), midiExpected.size() + windowExpected.size());
    std::size_t m = 0, w = 0;
    for (std::int64_t ms : heard) {
        if (m < midiExpected.size() && (w >= windowExpected.size() || midiExpected[m] < windowExpected[w])) {
            EXPECT_EQ(ms, midiExpected[m++]) << "a MIDI event";
        } else {
            EXPECT_GE(ms, windowExpected[w]) << "a window event";
            EXPECT_LE(ms, windowExpected[w++] + 1) << "a window event";
        }
    }
}

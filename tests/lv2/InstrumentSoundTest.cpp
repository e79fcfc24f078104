// The instrument in a host: a small lilv host loads the bundle from the build tree and plays
// it random performances in blocks of every size, and what comes out is held against the
// program's offline engine given the same document and the same events: sample for sample at
// the engine's own 22050 Hz, and through the JACK output's resampler, at the stated latency,
// at 44.1 and 48 kHz.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "Scenario.h"
#include "midi/EnginePerformanceSink.h"
#include "midi/MidiByteParser.h"
#include "midi/MidiMapper.h"

using namespace ks;
using namespace ks::test;


// At 22050 Hz no resampler stands between: the instrument's output is the offline engine's,
// every sample, for random notes, transport messages and blocks of every size.
TEST(InstrumentSound, EqualsTheOfflineEngineSampleForSampleAt22050) {
    std::mt19937 random(performanceSeed(31));
    PluginHost host(lv2World(), kInstrumentUri, 22050, 4096);
    ASSERT_TRUE(host.ok());
    // Its own tempo: the host only starts (step 0 at once) and stops the pattern.
    ASSERT_TRUE(host.setControl("follow_host_tempo", 0));
    const std::int64_t total = 22050 * 8;
    Scenario s;
    addMidi(s, random, 0, total, 120);
    s.add(30000, HostEvent::transport(0, 1, 0.0, 120.0), {of(EngineEventKind::Play), of(EngineEventKind::Step)});
    s.add(90001, HostEvent::transport(0, 0, std::nullopt, std::nullopt), {of(EngineEventKind::Stop)});
    s.add(120000, HostEvent::transport(0, 1, 3.0, 90.0), {of(EngineEventKind::Play), of(EngineEventKind::Step)});
    s.play(host, total, randomBlockSizes(random, 4096));
    EXPECT_EQ(host.control("latency"), 0.0f);

    OfflineReference reference;
    s.postInto(reference);
    const auto expected = reference.render(total);
    ASSERT_EQ(host.heard().size(), expected.size());
    const std::int64_t at = firstDifference(host.heard(), expected, expected.size(),
                                            [](float h, std::int16_t e) { return h * 32768.0f == static_cast<float>(e); });
    EXPECT_EQ(at, -1) << "the instrument gave " << host.heard()[static_cast<std::size_t>(std::max<std::int64_t>(at, 0))] * 32768.0f
                      << " where the engine gave " << expected[static_cast<std::size_t>(std::max<std::int64_t>(at, 0))];
    EXPECT_EQ(host.right(), host.left()) << "both outputs carry the same signal";
    // The performance was heard at all: notes sounded.
    EXPECT_GT(std::count_if(expected.begin(), expected.end(), [](std::int16_t v) { return v != 0; }), total / 50);
}

// At a host's rate the engine's sound goes through the JACK output's resampler: the output is
// the offline engine's sound through that converter, with every event heard at its frame plus
// the latency the instrument states, which is the converter's delay and the stream's lead.
TEST(InstrumentSound, ResampledEventsAreHeardAtTheStatedLatency) {
    for (const double rate : {44100.0, 48000.0}) {
        SCOPED_TRACE(testing::Message() << rate << " Hz");
        std::mt19937 random(performanceSeed(static_cast<std::uint32_t>(rate)));
        PluginHost host(lv2World(), kInstrumentUri, rate, 2048);
        ASSERT_TRUE(host.ok());
        const auto total = static_cast<std::int64_t>(rate * 4);
        Scenario s;
        // The first note lands in silence, to be found by ear as well.
        const std::int64_t first = static_cast<std::int64_t>(rate * 0.25) + 17;
        s.add(first, HostEvent::note(0, kBaseNote + 11), {of(EngineEventKind::Note, 12)});
        addMidi(s, random, first + static_cast<std::int64_t>(rate * 0.05), total, 40);
        s.play(host, total, randomBlockSizes(random, 2048));

        const double ratio = rate / ResampledStream::kInRate;
        const int latency = static_cast<int>(host.control("latency"));
        OfflineReference reference;
        const double converter = reference.converterDelay(rate);
        EXPECT_GT(latency, converter) << "the stream's lead is part of the delay";
        // The lead in the engine's frames: the stated latency less the converter's delay.
        const double lead = std::round((latency - converter) / ratio);
        s.postInto(reference, ratio, lead);
        const auto expected = reference.resampled(rate, host.heard().size());
        const std::int64_t at = firstDifference(host.heard(), expected, expected.size(), [](float a, float b) { return a == b; });
        EXPECT_EQ(at, -1) << "first difference at frame " << at;

        // By ear: the first note starts from silence at its frame plus the latency, within the
        // millisecond the engine takes events on and a few frames of the converter's edge.
        const auto& heard = host.heard();
        const auto onset = std::find_if(heard.begin(), heard.end(), [](float v) { return std::abs(v) > 0.05f; }) - heard.begin();
        EXPECT_GE(onset, first + latency - 3);
        EXPECT_LE(onset, first + latency + static_cast<std::int64_t>(std::ceil(rate / 1000)) + 10);
        std::printf("FIGURE lv2 latency at %.0f Hz: stated %d frames (the converter's %.1f and a lead of %.0f engine frames), "
                    "first onset %lld frames after its note\n",
                    rate, latency, converter, lead, static_cast<long long>(onset - first));
    }
}

// The panel's single sliders as control ports: a port that moves is taken at the first frame
// of the block that sees it (at the very first block, one that differs from its start value);
// values out of range are held within it, halves round to even, and an unreadable value is
// left alone. Heard through the tempo: each step of the start-up pattern (tone 0) cuts the
// note sounding, so the notes' lengths show when the steps came.
TEST(InstrumentSound, ControlPortsSetThePanelsSliders) {
    PluginHost host(lv2World(), kInstrumentUri, 22050, 512);
    ASSERT_TRUE(host.ok());
    EXPECT_EQ(host.control("secondToneOffset"), 1.0f) << "the start value, from the parameter table";
    EXPECT_EQ(host.control("length"), 32.0f);
    EXPECT_EQ(host.control("tempoMs"), 200.0f);
    ASSERT_TRUE(host.setControl("follow_host_tempo", 0));
    ASSERT_TRUE(host.setControl("tempoMs", 7));
    OfflineReference reference, unmoved;
    reference.at(0, EngineEvent::slider(SliderId::sltempo, 0, 7));
    unmoved.at(0, EngineEvent::slider(SliderId::sltempo, 0, 7));
    struct Move { std::int64_t block; float value; int taken; };  // taken < 0: nothing changes
    const Move moves[] = {{3, 12.4f, 12}, {5, 2000, 1600}, {7, std::nanf(""), -1}, {9, 0, 1}, {11, 2.5f, 2}, {13, 3.5f, 4}};
    std::size_t next = 0;
    for (std::int64_t block = 0; block < 16; ++block) {
        const double start = static_cast<double>(block * 512);
        if (next < std::size(moves) && moves[next].block == block) {
            host.setControl("tempoMs", moves[next].value);
            if (moves[next].taken >= 0) reference.at(start, EngineEvent::slider(SliderId::sltempo, 0, moves[next].taken));
            ++next;
        }
        std::vector<HostEvent> events = {HostEvent::note(100, kBaseNote + 4), HostEvent::note(400, kBaseNote + 8)};
        for (OfflineReference* r : {&reference, &unmoved}) {
            if (block == 0) {
                r->at(start + 50, EngineEventKind::Play);
                r->at(start + 50, EngineEventKind::Step);
            }
            r->at(start + 100, EngineEventKind::Note, 5);
            r->at(start + 400, EngineEventKind::Note, 9);
        }
        if (block == 0) events.insert(events.begin(), HostEvent::transport(50, 1, std::nullopt, std::nullopt));
        host.run(512, events);
    }
    auto same = [](float h, std::int16_t e) { return h * 32768.0f == static_cast<float>(e); };
    const auto expected = reference.render(16 * 512);
    EXPECT_EQ(firstDifference(host.heard(), expected, expected.size(), same), -1);
    // Had the ports not moved, it would sound otherwise: the comparison tells them apart.
    const auto other = unmoved.render(16 * 512);
    EXPECT_NE(firstDifference(host.heard(), other, other.size(), same), -1);
}

// MIDI as the app takes it, clock included: with "Follow MIDI clock" on, the instrument's
// output equals the offline engine fed the same bytes at the same moments through the app's own
// MIDI path (its byte reader, its mapper and the sink its inputs play into the engine with).
// Start plays the pattern at the pattern's tempo until the clock's six pulses a step set it;
// the notes played all along are cut by each step (tone 0), so the steps' times are heard.
TEST(InstrumentSound, MidiClockStartAndStopAsTheAppTakesThem) {
    PluginHost host(lv2World(), kInstrumentUri, 22050, 256);
    ASSERT_TRUE(host.ok());
    ASSERT_TRUE(host.setControl("follow_midi_clock", 1));
    Scenario s;
    // Clock at 125 ms a step (120 quarter notes a minute), then 80 ms a step; Start on the first
    // pulse, Stop near the end.
    double at = 2000;
    for (int pulse = 0; pulse < 6 * 60; ++pulse) {
        if (pulse == 0) s.add(static_cast<std::int64_t>(at), HostEvent::bytes(0, {0xFA}));
        s.add(static_cast<std::int64_t>(at), HostEvent::bytes(0, {0xF8}));
        at += (pulse < 6 * 30 ? 125.0 : 80.0) / 6 * 22.05;
    }
    s.add(static_cast<std::int64_t>(at) - 3000, HostEvent::bytes(0, {0xFC}));
    for (std::int64_t f = 1000; f < static_cast<std::int64_t>(at); f += 250) s.add(f, HostEvent::note(0, kBaseNote + 9));
    const auto total = static_cast<std::int64_t>(at) + 4000;
    std::mt19937 random(performanceSeed(5));
    s.play(host, total, randomBlockSizes(random, 256));

    OfflineReference reference;
    MidiSettings settings;
    settings.followClock = true;
    MidiFeedback feedback;
    EnginePerformanceSink sink(reference.engine(), 0, feedback);
    sink.timesOnEngineTimeline(true);
    MidiMapper mapper(sink, settings);
    MidiByteParser parser;
    s.performance.sort();
    for (const auto& timed : s.performance.events) {
        MidiEvent e;
        for (std::uint8_t b : timed.event.midi)
            if (parser.feed(b, SoundEngine::timelineNs(static_cast<double>(timed.frame)), e)) mapper.handle(e);
    }
    const auto expected = reference.render(total);
    EXPECT_EQ(firstDifferenceFromEngine(host.heard(), expected), -1);
    // The clock did set the tempo: the same bytes with the clock unheeded sound otherwise.
    OfflineReference unheeded;
    MidiSettings off;
    EnginePerformanceSink sink2(unheeded.engine(), 0, feedback);
    sink2.timesOnEngineTimeline(true);
    MidiMapper mapper2(sink2, off);
    MidiByteParser parser2;
    for (const auto& timed : s.performance.events) {
        MidiEvent e;
        for (std::uint8_t b : timed.event.midi)
            if (parser2.feed(b, SoundEngine::timelineNs(static_cast<double>(timed.frame)), e)) mapper2.handle(e);
    }
    EXPECT_NE(firstDifferenceFromEngine(host.heard(), unheeded.render(total)), -1);
}

// The host's transport through the instrument: rolling plays the pattern on the host's beat
// grid (a step each sixteenth note) from the step the position falls on, a relocation moves
// the step clock, a tempo change respaces the steps, stopping stops them, and with "Follow host
// tempo" off the pattern only starts, at once, and keeps its own period. Heard through notes
// played just before each step: each step of the start-up pattern (tone 0) silences the note
// sounding, on the millisecond it plays, so the output shows where every step fell.
#include <gtest/gtest.h>

#include <cmath>

#include "Scenario.h"
#include "TestDocuments.h"

using namespace ks;
using namespace ks::test;

namespace {

// The host's beat running from `beat` at `frame` at `bpm` (quarter-note beats), until `end`.
struct Segment {
    double frame, beat, bpm, end;
    double beatAt(double f, double rate) const { return beat + (f - frame) / rate * bpm / 60.0; }
};

// The steps of a segment where the instrument must play them: step k at the frame its beat
// (k / 4) falls on; and before each, a note that the step silences.
void expectGrid(Scenario& s, const Segment& seg, double rate) {
    for (auto k = static_cast<std::int64_t>(std::ceil(seg.beat * 4 - 1e-9));; ++k) {
        const double frame = seg.frame + (static_cast<double>(k) / 4.0 - seg.beat) * 60.0 / seg.bpm * rate;
        if (frame >= seg.end) break;
        s.expect(frame, {of(EngineEventKind::Step)});
        const auto note = static_cast<std::int64_t>(std::floor(frame - 0.003 * rate));
        if (note > seg.frame) s.add(note, HostEvent::note(0, kBaseNote + 6), {of(EngineEventKind::Note, 7)});
    }
}

std::int64_t at(double seconds, double rate) { return static_cast<std::int64_t>(std::llround(seconds * rate)); }

}  // namespace

TEST(InstrumentTransport, StepsFollowTheHostsTransportAndBeatGrid) {
    for (const double rate : {22050.0, 48000.0}) {
        SCOPED_TRACE(testing::Message() << rate << " Hz");
        std::mt19937 random(performanceSeed(7 + static_cast<std::uint32_t>(rate)));
        PluginHost host(lv2World(), kInstrumentUri, rate, 1024);
        ASSERT_TRUE(host.ok());
        Scenario s;
        const std::int64_t total = at(7.0, rate);
        const auto tempo = [](int ms) { return EngineEvent::slider(SliderId::sltempo, 0, ms); };

        // Rolling from the song's start at 120 bpm: step 0 at once, a step every 125 ms.
        const std::int64_t start = at(0.05, rate) + 3;
        s.add(start, HostEvent::transport(0, 1, 0.0, 120.0),
              {of(EngineEventKind::HostSteps, 1), of(EngineEventKind::Locate, 0), of(EngineEventKind::Resume), tempo(125)});
        // Halfway through step 10, back to beat 10 (step 40, step 8 of the pattern): it plays at once.
        const std::int64_t jump = start + at(10.5 * 0.125, rate);
        expectGrid(s, {double(start), 0.0, 120.0, double(jump)}, rate);
        s.add(jump, HostEvent::transport(0, 1, 10.0, 120.0), {of(EngineEventKind::Locate, 8)});
        // 100 bpm from a frame between steps, the beat running on: 150 ms a step from there.
        const std::int64_t change = jump + at(1.3, rate) + 11;
        const Segment afterJump{double(jump), 10.0, 120.0, double(change)};
        expectGrid(s, afterJump, rate);
        const double beatAtChange = afterJump.beatAt(double(change), rate);
        s.add(change, HostEvent::transport(0, 1, beatAtChange, 100.0), {tempo(150)});
        const std::int64_t stop = change + at(1.2, rate);
        expectGrid(s, {double(change), beatAtChange, 100.0, double(stop)}, rate);
        s.add(stop, HostEvent::transport(0, 0, std::nullopt, std::nullopt), {of(EngineEventKind::Stop), of(EngineEventKind::HostSteps, 0)});
        // Its own tempo again: rolling only starts the pattern (step 0 at once) at the period it
        // has, the host's last (the tempo port moved while the host's tempo ruled, unheeded).
        const std::int64_t restart = stop + at(0.4, rate);
        s.add(restart, HostEvent::transport(0, 1, 3.3, 100.0), {of(EngineEventKind::Play), of(EngineEventKind::Step)});
        addMidi(s, random, restart, total, 60);

        bool tempoMoved = false, followLeft = false;
        s.play(host, total, randomBlockSizes(random, 1024), [&](std::int64_t blockStart, std::uint32_t) {
            if (!tempoMoved && blockStart > jump) tempoMoved = host.setControl("tempoMs", 50);
            if (!followLeft && blockStart > stop) followLeft = host.setControl("follow_host_tempo", 0);
        });
        ASSERT_TRUE(tempoMoved && followLeft);

        OfflineReference reference;
        if (rate == SoundEngine::kRate) {
            s.postInto(reference);
            EXPECT_EQ(firstDifferenceFromEngine(host.heard(), reference.render(total)), -1);
        } else {
            const double ratio = rate / ResampledStream::kInRate;
            const double lead = std::round((host.control("latency") - reference.converterDelay(rate)) / ratio);
            s.postInto(reference, ratio, lead);
            const auto expected = reference.resampled(rate, host.heard().size());
            EXPECT_EQ(firstDifference(host.heard(), expected, expected.size(), [](float a, float b) { return a == b; }), -1);
        }
    }
}

// With a pattern whose every step sounds its own tone, the step each start and relocation moves
// to is heard: the position's step, numbered from the song's start and wrapped into the
// pattern's length (13), or the next one on the grid from between two steps; moved while
// stopped, the clock starts from there.
TEST(InstrumentTransport, RelocationsPlayTheStepThePositionFallsOn) {
    const CoreDocument document = busyDocument(2);
    PluginHost host(lv2World(), kInstrumentUri, 22050, 1024);
    ASSERT_TRUE(host.ok());
    ASSERT_EQ(host.restoreProperties({{kDocumentUri, {LV2_ATOM__String, encodeDocumentBytes(document) + '\0', LV2_STATE_IS_POD}}}),
              LV2_STATE_SUCCESS);
    const double rate = 22050, step = 60.0 / 100 / 4 * rate;  // 100 bpm: 150 ms a step
    const auto tempo = EngineEvent::slider(SliderId::sltempo, 0, 150);
    Scenario s;
    const std::int64_t start = 2000;  // beat 2.25: step 9
    s.add(start, HostEvent::transport(0, 1, 2.25, 100.0),
          {of(EngineEventKind::HostSteps, 1), of(EngineEventKind::Locate, 9), of(EngineEventKind::Resume), tempo});
    const auto jump = start + static_cast<std::int64_t>(5.5 * step);  // to beat 10: step 40, 40 % 13 = 1
    expectGrid(s, {double(start), 2.25, 100.0, double(jump)}, rate);
    s.add(jump, HostEvent::transport(0, 1, 10.0, 100.0), {of(EngineEventKind::Locate, 1)});
    const auto back = jump + static_cast<std::int64_t>(4.3 * step);  // to beat 7.6: step 30.4, step 31 next, 31 % 13 = 5
    expectGrid(s, {double(jump), 10.0, 100.0, double(back)}, rate);
    s.add(back, HostEvent::transport(0, 1, 7.6, 100.0), {of(EngineEventKind::Locate, 5)});
    const auto stop = back + static_cast<std::int64_t>(6 * step);
    expectGrid(s, {double(back), 7.6, 100.0, double(stop)}, rate);
    s.add(stop, HostEvent::transport(0, 0, std::nullopt, std::nullopt), {of(EngineEventKind::Stop), of(EngineEventKind::HostSteps, 0)});
    HostEvent moved;
    moved.kind = HostEvent::Kind::Position;
    moved.beat = 0.5;  // the ruler clicked while stopped: step 2
    const auto click = stop + 5000;
    s.add(click, moved, {of(EngineEventKind::Locate, 2)});
    const auto again = click + 3000;
    s.add(again, HostEvent::transport(0, 1, 0.5, 100.0),
          {of(EngineEventKind::HostSteps, 1), of(EngineEventKind::Locate, 2), of(EngineEventKind::Resume)});
    const auto total = again + static_cast<std::int64_t>(20 * step);
    expectGrid(s, {double(again), 0.5, 100.0, double(total)}, rate);
    std::mt19937 random(performanceSeed(13));
    s.play(host, total, randomBlockSizes(random, 1024));

    OfflineReference reference;
    panelAt(reference, 0, document.values);
    s.postInto(reference);
    const auto expected = reference.render(total);
    EXPECT_EQ(firstDifferenceFromEngine(host.heard(), expected), -1);
    EXPECT_GT(std::count_if(expected.begin(), expected.end(), [](std::int16_t v) { return v != 0; }), total / 10) << "the steps sound";
}

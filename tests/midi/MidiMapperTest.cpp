// The mapping from MIDI events to what a performer does, over sequences of events.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "FakeSink.h"
#include "midi/MidiMapper.h"

using namespace ks;
using namespace ks::test;

namespace {

// Event builders with time 0; the note is narrowed to a byte, so callers pass 0 to 127.
MidiEvent on(int note) { return {MidiEventKind::NoteOn, static_cast<std::uint8_t>(note), 0}; }
MidiEvent off(int note) { return {MidiEventKind::NoteOff, static_cast<std::uint8_t>(note), 0}; }
MidiEvent of(MidiEventKind k) { return {k, 0, 0}; }

struct Sequence {
    const char* name;
    int baseNote;
    std::vector<MidiEvent> events;
    std::vector<std::string> expected;
};

class MapperSequences : public ::testing::TestWithParam<Sequence> {};

// Each case sets only the base note; the octave it starts is 12 notes, base to base + 11.
TEST_P(MapperSequences, GiveTheseCalls) {
    const auto& s = GetParam();
    FakeSink sink;
    MidiSettings settings;
    settings.baseNote = s.baseNote;
    MidiMapper mapper(sink, settings);
    for (const auto& e : s.events) mapper.handle(e);
    EXPECT_EQ(sink.calls, s.expected);
}

using K = MidiEventKind;
// With base 116 the octave reaches exactly 127; a base of 500 is expected to behave as 116. Only
// the last played note's note-off releases, and a note outside the octave never becomes the held
// note. All-notes-off releases once, and clock does nothing while followClock is off.
INSTANTIATE_TEST_SUITE_P(
    Mapper, MapperSequences,
    ::testing::Values(
        Sequence{"TwelveNotesFromMiddleC", 60,
                 {on(60), on(61), on(66), on(71)},
                 {"on 1", "on 2", "on 7", "on 12"}},
        Sequence{"NotesOutsideTheOctaveIgnored", 60,
                 {on(59), on(72), on(0), on(127), off(59)},
                 {}},
        Sequence{"BaseNoteMovesTheOctave", 36,
                 {on(36), on(47), on(48), on(60)},
                 {"on 1", "on 12"}},
        Sequence{"HighestBaseNoteReachesNote127", 116,
                 {on(116), on(127)},
                 {"on 1", "on 12"}},
        Sequence{"OutOfRangeBaseNoteIsHeldWithinBounds", 500,
                 {on(116), on(127)},
                 {"on 1", "on 12"}},
        Sequence{"NoteOffOfTheLastNoteDarkensTheLamp", 60,
                 {on(60), off(60)},
                 {"on 1", "off"}},
        Sequence{"NoteOffOfAnEarlierNoteDoesNothing", 60,
                 {on(60), on(64), off(60), off(64)},
                 {"on 1", "on 5", "off"}},
        Sequence{"NoteOffsWithoutNoteOnsDoNothing", 60,
                 {off(60), off(61), off(127)},
                 {}},
        Sequence{"SecondNoteOffOfTheSameNoteDoesNothing", 60,
                 {on(62), off(62), off(62)},
                 {"on 3", "off"}},
        Sequence{"IgnoredNoteDoesNotTakeOverTheLamp", 60,
                 {on(62), on(80), off(80), off(62)},
                 {"on 3", "off"}},
        Sequence{"RepeatedNoteTriggersAgain", 60,
                 {on(62), on(62), off(62)},
                 {"on 3", "on 3", "off"}},
        Sequence{"AllNotesOffReleasesAHeldNoteOnce", 60,
                 {on(65), of(K::AllNotesOff), of(K::AllNotesOff), off(65)},
                 {"on 6", "off"}},
        Sequence{"AllNotesOffWithNothingHeldDoesNothing", 60,
                 {of(K::AllNotesOff)},
                 {}},
        Sequence{"Transport", 60,
                 {of(K::Start), of(K::Stop), of(K::Continue), of(K::Stop)},
                 {"start", "stop", "resume", "stop"}},
        Sequence{"ClockIgnoredWhileNotFollowing", 60,
                 std::vector<MidiEvent>(60, of(K::Clock)),
                 {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The note-off for 64 still releases after the base moves to 48, although 64 now lies outside 48
// to 59; note 48 then plays tone 1.
TEST(Mapper, BaseNoteChangedWhileANoteIsHeldStillReleasesThatNote) {
    FakeSink sink;
    MidiSettings settings;
    MidiMapper mapper(sink, settings);
    mapper.handle(on(64));
    settings.baseNote = 48;
    mapper.handle(off(64));
    mapper.handle(on(48));
    EXPECT_EQ(sink.calls, (std::vector<std::string>{"on 5", "off", "on 1"}));
}

// Each sink call carries the time of the event that caused it, unchanged.
TEST(Mapper, PassesEachEventsArrivalTime) {
    FakeSink sink;
    MidiSettings settings;
    MidiMapper mapper(sink, settings);
    mapper.handle({MidiEventKind::NoteOn, 60, 111});
    mapper.handle({MidiEventKind::NoteOff, 60, 222});
    mapper.handle({MidiEventKind::Start, 0, 333});
    EXPECT_EQ(sink.times, (std::vector<std::int64_t>{111, 222, 333}));
}

// Clock pulses at a step period with a sender's jitter, through the mapper.
struct ClockRun {
    FakeSink sink;
    MidiSettings settings;
    // Declared after sink and settings, so both exist before the mapper is built from them; tests
    // change settings.followClock after construction and expect the mapper to see it.
    MidiMapper mapper{sink, settings};
    // Starts at one second so that negative jitter never makes a time negative.
    std::int64_t now = 1'000'000'000;
    // A fixed seed makes the jitter the same on every run.
    std::uint32_t seed = 12345;

    // Uniform jitter in [-jitterMs, +jitterMs] around an exact grid.
    void pulses(int count, double stepMs, double jitterMs) {
        // Six pulses make a step, so 125 ms a step is 20,833,333.3 ns a pulse; the fraction is
        // dropped at each addition to now.
        const double pulseNs = stepMs / 6 * 1e6;
        for (int i = 0; i < count; ++i) {
            // A linear congruential step; its top 24 bits, scaled by 2^24, give r in [-1, 1), for
            // example 2^23 gives r = 0.
            seed = seed * 1664525u + 1013904223u;
            const double r = (seed >> 8) / double(1 << 24) * 2 - 1;
            mapper.handle({MidiEventKind::Clock, 0, now + static_cast<std::int64_t>(r * jitterMs * 1e6)});
            now += static_cast<std::int64_t>(pulseNs);
        }
    }
    // Keeps only the "tempo " calls, in order; rfind at position 0 tests the prefix, and the
    // number follows the six characters of "tempo ".
    std::vector<int> tempos() const {
        std::vector<int> t;
        for (const auto& c : sink.calls)
            if (c.rfind("tempo ", 0) == 0) t.push_back(std::stoi(c.substr(6)));
        return t;
    }
};

TEST(ClockFollow, SettlesOnTheSendersPeriodAndHoldsItDespiteJitter) {
    // No jitter, then up to 1 ms and 3 ms either way around the grid.
    for (double jitter : {0.0, 1.0, 3.0}) {
        ClockRun run;
        run.settings.followClock = true;
        run.pulses(6 * 16, 125, jitter);  // sixteen steps to settle
        ASSERT_FALSE(run.tempos().empty()) << "jitter " << jitter;
        EXPECT_EQ(run.tempos().back(), 125) << "jitter " << jitter;
        // After settling, two hundred more steps must add no tempo call at all: the mapper is
        // expected to report only a changed period.
        const auto settled = run.tempos().size();
        run.pulses(6 * 200, 125, jitter);  // then two hundred steps: no wobble
        EXPECT_EQ(run.tempos().size(), settled) << "jitter " << jitter << ": the period moved with the jitter";
    }
}

// Six pulses, one step, give no period yet; the next six give the first, 100.
TEST(ClockFollow, FirstPeriodComesAfterOneStepOfPulses) {
    ClockRun run;
    run.settings.followClock = true;
    run.pulses(6, 100, 0);
    EXPECT_TRUE(run.tempos().empty());
    run.pulses(6, 100, 0);
    EXPECT_EQ(run.tempos(), std::vector<int>{100});
}

// Thirteen pulses of the new tempo must bring the report within 1 ms of it, and thirty more steps
// make it exact.
TEST(ClockFollow, FollowsATempoChangeAfterTwoStepsOfIt) {
    for (double changed : {80.0, 200.0}) {
        ClockRun run;
        run.settings.followClock = true;
        run.pulses(6 * 40, 125, 1.0);
        run.pulses(6 * 2 + 1, changed, 1.0);
        ASSERT_FALSE(run.tempos().empty());
        EXPECT_NEAR(run.tempos().back(), changed, 1);
        run.pulses(6 * 30, changed, 1.0);
        EXPECT_EQ(run.tempos().back(), changed);
    }
}

// A 7 ms step is reported as 7 and a 1590 ms step as 1590; at 1650 ms the report is expected to
// stop at 1600.
TEST(ClockFollow, PeriodsBeyondTheSliderAreHeldWithinIt) {
    ClockRun fast;
    fast.settings.followClock = true;
    fast.pulses(6 * 4, 7, 0);
    ASSERT_FALSE(fast.tempos().empty());
    EXPECT_EQ(fast.tempos().back(), 7);

    ClockRun slow;
    slow.settings.followClock = true;
    slow.pulses(6 * 4, 1590, 0);
    ASSERT_FALSE(slow.tempos().empty());
    EXPECT_EQ(slow.tempos().back(), 1590);
    slow.pulses(6 * 30, 1650, 0);  // slower than the slider's end, pulses still within the gap limit
    EXPECT_EQ(slow.tempos().back(), 1600);
}

// A 3 ms step is 0.5 ms a pulse; no tempo may come from such pulses.
TEST(ClockFollow, PulsesFasterThanAnyMusicAreTakenAsABunchAndSetNoTempo) {
    ClockRun run;
    run.settings.followClock = true;
    run.pulses(6 * 50, 3, 0);  // 0.5 ms a pulse
    EXPECT_TRUE(run.tempos().empty());
}

// Five seconds with no pulse lies between the 125 ms and 200 ms runs, and two steps of 200 must
// then be reported as 200.
TEST(ClockFollow, AClockThatStoppedStartsAFreshFit) {
    ClockRun run;
    run.settings.followClock = true;
    run.pulses(6 * 20, 125, 0);
    run.now += 5'000'000'000;  // five seconds without clock
    run.pulses(6 * 2, 200, 0);
    EXPECT_EQ(run.tempos().back(), 200) << "the pause must not count as one long pulse";
}

// While following is off, no tempo is reported. Each time it is turned on, the next step reports
// the period even though it is unchanged: two 125 calls in all.
TEST(ClockFollow, TurningFollowOnReportsAtTheNextStepEvenIfUnchanged) {
    ClockRun run;
    run.pulses(6 * 20, 125, 0);
    EXPECT_TRUE(run.tempos().empty());
    run.settings.followClock = true;
    run.pulses(6, 125, 0);
    EXPECT_EQ(run.tempos(), std::vector<int>{125});
    run.settings.followClock = false;
    run.pulses(6 * 5, 125, 0);
    run.settings.followClock = true;
    run.pulses(6, 125, 0);
    EXPECT_EQ(run.tempos(), (std::vector<int>{125, 125}));
}

// The clock jumps three seconds back mid-run; any tempo reported must still be 125.
TEST(ClockFollow, TimeGoingBackwardsRestartsInsteadOfReportingNonsense) {
    ClockRun run;
    run.settings.followClock = true;
    run.pulses(6 * 10, 125, 0);
    run.now -= 3'000'000'000;
    run.pulses(6 * 10, 125, 0);
    for (int t : run.tempos()) EXPECT_EQ(t, 125);
}

// Estimated times (JACK's) put a pulse now and then up to a few milliseconds before the one
// sent earlier: the clock is still followed, not restarted at every such pulse.
TEST(ClockFollow, PulsesSlightlyOutOfOrderAreStillFollowed) {
    ClockRun run;
    run.settings.followClock = true;
    // Pulses 20.8 ms apart (125 ms a step), every fourth stamped 3 ms before the one before it.
    const double pulseNs = 125.0 / 6 * 1e6;
    // now is not advanced in this loop; each pulse's time comes from its index alone.
    for (int k = 0; k < 6 * 40; ++k) {
        // For k = 1, 5, 9, and so on, the pulse takes its predecessor's grid time minus 3 ms, so
        // it lands 3 ms before the pulse sent before it.
        const int onGrid = k % 4 == 1 ? k - 1 : k;
        const std::int64_t t = run.now + static_cast<std::int64_t>(onGrid * pulseNs) - (k % 4 == 1 ? 3'000'000 : 0);
        run.mapper.handle({MidiEventKind::Clock, 0, t});
    }
    ASSERT_FALSE(run.tempos().empty()) << "never followed";
    EXPECT_NEAR(run.tempos().back(), 125, 3);
}

}  // namespace

namespace {
// A sender held up for a while sends the pulses it owes all at once, then goes on.
TEST(ClockFollow, ASenderThatStallsAndCatchesUpDoesNotMoveTheTempo) {
    // Owed pulses come all at once (read from a backlog) or back to back at MIDI's wire speed.
    for (std::int64_t spacingNs : {1'000, 320'000})
        for (int owed : {2, 5, 14, 40}) {
            // Settles at 125 with 0.5 ms jitter before the stall.
            ClockRun run;
            run.settings.followClock = true;
            run.pulses(6 * 20, 125, 0.5);
            ASSERT_EQ(run.tempos().back(), 125);
            const double pulseNs = 125.0 / 6 * 1e6;
            // The owed pulses were due from now up to now + (owed - 1) periods; all arrive from
            // that last due time on, spacingNs apart.
            const std::int64_t caughtUp = run.now + static_cast<std::int64_t>((owed - 1) * pulseNs);
            for (int i = 0; i < owed; ++i) run.mapper.handle({MidiEventKind::Clock, 0, caughtUp + i * spacingNs});
            // Then now moves past all the owed pulses, so the ordinary pulses go on from the
            // grid's next point.
            run.now += static_cast<std::int64_t>(owed * pulseNs);
            run.pulses(6 * 20, 125, 0.5);
            for (int t : run.tempos()) EXPECT_NEAR(t, 125, 2) << owed << " pulses owed, " << spacingNs << " ns apart";
            EXPECT_EQ(run.tempos().back(), 125) << owed << " pulses owed, " << spacingNs << " ns apart";
        }
}

// A sender whose clock leapt ahead (JACK's estimated frame times do after an overrun) sends
// pulses before their time in a bunch, then nothing until its clock is right again.
TEST(ClockFollow, PulsesSentAheadInABunchDoNotMoveTheTempo) {
    for (std::int64_t spacingNs : {0, 20'000, 320'000})
        for (int ahead : {3, 14, 36}) {
            ClockRun run;
            run.settings.followClock = true;
            run.pulses(6 * 20, 125, 1.0);
            ASSERT_EQ(run.tempos().back(), 125);
            const auto settled = run.tempos();
            // The bunch is stamped from now on, spacingNs apart, and now then jumps by as many
            // periods, so the sender is silent until its grid catches up.
            for (int i = 0; i < ahead; ++i) run.mapper.handle({MidiEventKind::Clock, 0, run.now + i * spacingNs});
            run.now += static_cast<std::int64_t>(ahead * 125.0 / 6 * 1e6);
            run.pulses(6 * 20, 125, 1.0);
            // Not only the last tempo: no new tempo call may appear at all.
            EXPECT_EQ(run.tempos(), settled) << ahead << " pulses ahead, " << spacingNs << " ns apart";
        }
}
}  // namespace

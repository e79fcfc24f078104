// Following a host's transport: which engine events the follower posts, and at which frames of
// the host's blocks, for a host that rolls, stops, relocates and changes tempo. The engine's
// side of those events is in EngineHostStepsTest.cpp; the whole path in tests/lv2.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/sequencer/HostFollower.h"

using namespace ks;

namespace {

struct Posted {
    EngineEventKind kind;
    int value;
    double frame;  // from the start of the host's stream, over all blocks
};

// Runs the follower over a stream of blocks, recording what it posts by the stream's frames.
struct Host : HostEventSink {
    explicit Host(double rate) : follower(rate) {}
    HostFollower follower;
    std::vector<Posted> posted;
    double blockStart = 0;

    void post(const EngineEvent& e, double frame) override {
        posted.push_back({e.kind, e.value, blockStart + frame});
    }
    // One block of `frames`, with positions at frames of it.
    void block(int frames, std::vector<std::pair<int, HostPosition>> positions = {}, int length = 32) {
        follower.setPatternLength(length);
        for (const auto& [frame, p] : positions) follower.position(p, frame, *this);
        follower.endBlock(frames, *this);
        blockStart += frames;
    }
    void blocks(int count, int frames, int length = 32) {
        for (int i = 0; i < count; ++i) block(frames, {}, length);
    }
    std::vector<Posted> of(EngineEventKind kind) const {
        std::vector<Posted> out;
        for (const Posted& p : posted)
            if (p.kind == kind) out.push_back(p);
        return out;
    }
    std::vector<double> stepFrames() const {
        std::vector<double> out;
        for (const Posted& p : of(EngineEventKind::Step)) out.push_back(p.frame);
        return out;
    }
    std::string kinds() const {  // everything but the steps, in order
        std::string s;
        for (const Posted& p : posted) {
            if (p.kind == EngineEventKind::Step) continue;
            s += name(p.kind) + std::to_string(p.value) + " ";
        }
        return s;
    }
    static std::string name(EngineEventKind k) {
        switch (k) {
            case EngineEventKind::Play: return "Play";
            case EngineEventKind::Resume: return "Resume";
            case EngineEventKind::Stop: return "Stop";
            case EngineEventKind::Locate: return "Locate";
            case EngineEventKind::HostSteps: return "HostSteps";
            case EngineEventKind::SetSlider: return "Tempo";
            default: return "Other";
        }
    }
};

HostPosition rolling(double beat, double bpm, double unit = 4) {
    HostPosition p;
    p.speed = 1;
    p.beat = beat;
    p.beatsPerMinute = bpm;
    p.beatUnit = unit;
    return p;
}
HostPosition stopped() {
    HostPosition p;
    p.speed = 0;
    return p;
}

// The frame of grid step k for a host rolling from `beat0` at `frame0`.
double gridFrame(std::int64_t k, double frame0, double beat0, double bpm, double rate, double unit = 4) {
    const double beat = static_cast<double>(k) / HostFollower::stepsPerBeat(unit);
    return frame0 + (beat - beat0) * 60.0 / bpm * rate;
}

}  // namespace

// Steps fall on the host's grid, whatever the block size and wherever the start lies between
// two steps; the first step played is the next one on the grid, located into the pattern.
TEST(HostFollower, StepsFallOnTheHostsBeatGrid) {
    struct Case {
        double rate, bpm, unit, beat0;
        int frame0, blockFrames, length;
        std::int64_t firstStep;  // the first grid step after the start
    };
    const Case cases[] = {
        {48000, 120, 4, 0.0, 100, 512, 32, 0},     // on a step: it plays at the start frame
        {44100, 130, 4, 0.3, 7, 64, 32, 2},         // 1.2 steps in: step 2 next, 0.2 beat later
        {22050, 97.5, 8, 10.0, 0, 1000, 12, 20},    // eighth-note beats: two steps a beat; 20 % 12
        {48000, 60, 4, 3.9999999999, 0, 128, 32, 16},  // a beat a hair below a step is on it
        {96000, 240, 2, 1.0, 5000, 4096, 5, 8},     // half-note beats: eight steps a beat; 8 % 5
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("rate " + std::to_string(c.rate) + " bpm " + std::to_string(c.bpm) + " beat " + std::to_string(c.beat0));
        Host host(c.rate);
        const int startBlock = c.frame0 / c.blockFrames;
        host.blocks(startBlock, c.blockFrames, c.length);
        host.block(c.blockFrames, {{c.frame0 % c.blockFrames, rolling(c.beat0, c.bpm, c.unit)}}, c.length);
        host.blocks(static_cast<int>(10 * c.rate) / c.blockFrames, c.blockFrames, c.length);  // ten seconds

        const int firstPlayed = static_cast<int>(c.firstStep % c.length);
        EXPECT_EQ(host.kinds(), "HostSteps1 Locate" + std::to_string(firstPlayed) + " Resume0 Tempo" +
                                    std::to_string(host.follower.stepPeriodMs()) + " ");
        const auto steps = host.stepFrames();
        ASSERT_GT(steps.size(), 20u);
        for (std::size_t i = 0; i < steps.size(); ++i) {
            const double want = gridFrame(c.firstStep + static_cast<std::int64_t>(i), c.frame0, c.beat0, c.bpm, c.rate, c.unit);
            ASSERT_NEAR(steps[i], want, 1e-6) << "step " << i;
        }
        // Every step due in the frames run is posted, none twice.
        const double end = host.blockStart;
        EXPECT_GT(gridFrame(c.firstStep + static_cast<std::int64_t>(steps.size()), c.frame0, c.beat0, c.bpm, c.rate, c.unit), end - 1e-6);
    }
}

// The step period shown follows the host's tempo with MIDI clock's mapping: 15000 / bpm ms a
// step for quarter-note beats, rounded halves to even and held within the tempo slider's range.
TEST(HostFollower, TheStepPeriodIsTheHostsTempoInSixteenths) {
    struct Case { double bpm, unit; int ms; };
    for (const Case c : {Case{120, 4, 125}, Case{100, 4, 150}, Case{130, 4, 115}, Case{120, 8, 250}, Case{93.75, 4, 160},
                         Case{1.0, 4, 1600}, Case{3000, 4, 5}, Case{1e9, 4, 5}, Case{240, 2, 31}}) {
        Host host(48000);
        host.block(256, {{0, rolling(0, c.bpm, c.unit)}});
        EXPECT_EQ(host.follower.stepPeriodMs(), c.ms) << c.bpm << " bpm";
        const auto tempo = host.of(EngineEventKind::SetSlider);
        ASSERT_EQ(tempo.size(), 1u) << c.bpm;
        EXPECT_EQ(tempo[0].value, c.ms);
    }
    // 60000 / (4 * 96) = 156.25 rounds to 156; 62.5 ms, a half, to the even 62.
    Host host(48000);
    host.block(256, {{0, rolling(0, 96)}});
    EXPECT_EQ(host.follower.stepPeriodMs(), 156);
    host.block(256, {{0, rolling(0.5, 240)}});
    EXPECT_EQ(host.follower.stepPeriodMs(), 62);
}

// A tempo change moves the grid from the change on; the period shown goes with it.
TEST(HostFollower, ATempoChangeSpacesTheFollowingSteps) {
    Host host(48000);
    host.block(1000, {{0, rolling(0, 120)}});
    host.blocks(20, 1000);  // 21000 frames: steps at 0, 6000, 12000, 18000
    // At frame 21000 the host is at beat 0.875 (step 3.5), from where it runs at 60 bpm.
    HostPosition change = rolling(21000.0 / 48000.0 * 2.0, 60);
    host.block(1000, {{0, change}});
    host.blocks(100, 1000);
    const auto steps = host.stepFrames();
    ASSERT_GE(steps.size(), 10u);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(steps[k], 6000.0 * k, 1e-6);
    // Step 4 was due at 24000 on the old grid; at 60 bpm a step is 12000 frames from 21000 (step 3.5).
    EXPECT_NEAR(steps[4], 21000 + 0.5 * 12000, 1e-6);
    EXPECT_NEAR(steps[5], 21000 + 1.5 * 12000, 1e-6);
    const auto tempo = host.of(EngineEventKind::SetSlider);
    ASSERT_EQ(tempo.size(), 2u);
    EXPECT_EQ(tempo[1].value, 250);
    EXPECT_DOUBLE_EQ(tempo[1].frame, 21000);
    EXPECT_EQ(host.of(EngineEventKind::Locate).size(), 1u) << "the position agreed: no relocation";
}

// A host that jumps (a loop, a click on its ruler) moves the step clock there; one that only
// rounds its position differently does not, and no step is lost or doubled by it.
TEST(HostFollower, RelocationsMoveTheStepClockAndRoundingDoesNot) {
    Host host(48000);
    host.block(512, {{0, rolling(0, 120)}});
    host.blocks(99, 512);  // 51200 frames: 4.266 beats, steps 0..17
    // Rounded as JACK rounds its ticks: 1/1920 beat off where the beat ran to.
    const double ranTo = 51200.0 / 24000.0;
    host.block(512, {{0, rolling(ranTo + 1.0 / 1920, 120)}});
    host.blocks(20, 512);
    EXPECT_EQ(host.of(EngineEventKind::Locate).size(), 1u);
    auto steps = host.stepFrames();
    ASSERT_GT(steps.size(), 8u);
    // The correction moved the grid by 1/1920 beat (12.5 frames), and only that.
    for (std::size_t i = 1; i < steps.size(); ++i) EXPECT_NEAR(steps[i] - steps[i - 1], 6000, 13) << i;

    // Back to bar 3 (beat 8, step 32 -> step 0 of a 32-step pattern), mid-block.
    host.block(512, {{300, rolling(8.0, 120)}});
    host.blocks(40, 512);
    const auto locates = host.of(EngineEventKind::Locate);
    ASSERT_EQ(locates.size(), 2u);
    EXPECT_EQ(locates[1].value, 0);
    const double at = locates[1].frame;
    steps = host.stepFrames();
    const auto after = std::find_if(steps.begin(), steps.end(), [at](double f) { return f >= at; });
    ASSERT_GT(steps.end() - after, 2);
    EXPECT_DOUBLE_EQ(after[0], at) << "step 32 lies at the new position: it plays at once";
    EXPECT_NEAR(after[1], at + 6000, 1e-6);

    // To the middle of step 13 (beat 3.375) of a 5-step pattern: step 14 (14 % 5 = 4) is next.
    host.block(512, {{10, rolling(3.375, 120)}}, 5);
    const auto third = host.of(EngineEventKind::Locate);
    ASSERT_EQ(third.size(), 3u);
    EXPECT_EQ(third[2].value, 4);
}

TEST(HostFollower, StoppingStopsAndLeavesTheGrid) {
    Host host(48000);
    host.block(512, {{0, rolling(0, 120)}});
    host.blocks(30, 512);
    host.block(512, {{100, stopped()}});
    const std::size_t stepsAtStop = host.stepFrames().size();
    host.blocks(100, 512);
    EXPECT_EQ(host.stepFrames().size(), stepsAtStop) << "no step once stopped";
    EXPECT_EQ(host.kinds(), "HostSteps1 Locate0 Resume0 Tempo125 Stop0 HostSteps0 ");
    const auto stop = host.of(EngineEventKind::Stop);
    EXPECT_DOUBLE_EQ(stop[0].frame, 31 * 512 + 100);

    // Moved while stopped (the host's ruler): the red lamp goes there; rolling again starts there.
    HostPosition moved;
    moved.beat = 2.5;  // step 10
    host.block(512, {{0, moved}});
    host.block(512, {{200, rolling(2.5, 120)}});
    EXPECT_EQ(host.kinds(), "HostSteps1 Locate0 Resume0 Tempo125 Stop0 HostSteps0 Locate10 HostSteps1 Locate10 Resume0 ");
    EXPECT_DOUBLE_EQ(host.stepFrames()[stepsAtStop], 133 * 512 + 200);
}

// "Follow host tempo" off: the host only starts (step 0 at once) and stops the pattern, which
// keeps its own tempo; its tempo and relocations change nothing. Switched on while rolling, the
// grid takes over at once; off again, the pattern runs on at its own period.
TEST(HostFollower, WithoutTheHostsTempoOnlyStartAndStopFollow) {
    Host host(44100);
    host.follower.setFollowTempo(false, 0, host);
    host.block(512, {{40, rolling(5.3, 90)}});
    host.blocks(10, 512);
    host.block(512, {{0, rolling(17.0, 140)}});  // a relocation and a new tempo
    host.block(512, {{12, stopped()}});
    EXPECT_EQ(host.kinds(), "Play0 Stop0 ");
    ASSERT_EQ(host.stepFrames().size(), 1u);
    EXPECT_DOUBLE_EQ(host.stepFrames()[0], 40) << "step 0 sounds with the host's start";

    host.block(512, {{0, rolling(0, 120)}});
    host.blocks(5, 512);
    host.follower.setFollowTempo(true, 100, host);  // in the next block, 6 * 512 + 100 frames after beat 0
    host.blocks(10, 512);
    host.follower.setFollowTempo(false, 0, host);
    host.blocks(10, 512);
    const double rolled = 13 * 512, on = 19 * 512 + 100;
    // 120 bpm at 44.1 kHz: a step every 5512.5 frames.
    const auto next = static_cast<std::int64_t>(std::ceil((on - rolled) / 5512.5));
    EXPECT_EQ(host.kinds(), "Play0 Stop0 Play0 HostSteps1 Locate" + std::to_string(next % 32) + " Tempo125 HostSteps0 ");
    const auto steps = host.stepFrames();
    ASSERT_EQ(steps.size(), 3u) << "the starts' two steps and one on the grid: the own period times the rest";
    EXPECT_NEAR(steps[2], rolled + static_cast<double>(next) * 5512.5, 1e-6) << "the grid's next step";
}

// Hosts that give the beat as bar and beat in the bar (as jalv does from JACK's BBT), only
// their speed, or nothing usable.
TEST(HostFollower, BarsBeatsOrNoBeatAtAll) {
    Host bars(48000);
    HostPosition p;
    p.speed = 1;
    p.bar = 2;
    p.barBeat = 1.5;
    p.beatsPerBar = 3;
    p.beatUnit = 4;
    p.beatsPerMinute = 120;  // beat 7.5 = step 30
    bars.block(512, {{0, p}});
    bars.blocks(20, 512);
    EXPECT_EQ(bars.kinds(), "HostSteps1 Locate30 Resume0 Tempo125 ");
    EXPECT_DOUBLE_EQ(bars.stepFrames()[0], 0);

    // Speed and tempo only: the pattern plays from step 0 at once at the host's period.
    Host speedOnly(48000);
    HostPosition q;
    q.speed = 1;
    q.beatsPerMinute = 100;
    speedOnly.block(512, {{64, q}});
    speedOnly.blocks(20, 512);
    EXPECT_EQ(speedOnly.kinds(), "Play0 Tempo150 ");
    EXPECT_EQ(speedOnly.stepFrames().size(), 1u) << "the engine's own period times the rest";

    // Nothing finite, beats far out of any song, a negative tempo: nothing but the start.
    Host hostile(48000);
    HostPosition h;
    h.speed = 1;
    h.beat = std::nan("");
    h.beatsPerMinute = -120;
    h.beatUnit = 0;
    hostile.block(512, {{0, h}});
    HostPosition far;
    far.beat = 1e300;
    far.beatsPerMinute = std::numeric_limits<double>::infinity();
    far.speed = std::nan("");
    hostile.block(512, {{3, far}});
    hostile.blocks(5, 512);
    EXPECT_EQ(hostile.kinds(), "Play0 ");
}

// A song that starts before its first beat (a count-in) wraps its negative steps into the
// pattern; a tempo beyond music is held, so a block never floods the engine with steps.
TEST(HostFollower, NegativeBeatsAndWildTempiStayWithinThePattern) {
    Host host(48000);
    host.block(512, {{0, rolling(-1.25, 120)}}, 7);  // step -5: -5 mod 7 = 2
    EXPECT_EQ(host.of(EngineEventKind::Locate)[0].value, 2);

    Host wild(22050);
    wild.block(8192, {{0, rolling(0, 1e12, 1)}});
    // 3000 bpm of whole-note beats is 16 steps a beat: 800 steps a second at most.
    EXPECT_LE(wild.stepFrames().size(), 8192 / 22050.0 * 800 + 1);
    EXPECT_GE(wild.stepFrames().size(), 8192 / 22050.0 * 800 - 1);
}

// JACK's transport, bars, beats and ticks counted from 1, reaches the same grid as an LV2 host's
// beat: bar 3 beat 2 tick 960 of 1920 in 4/4 is beat 9.5 from the start (step 38).
TEST(HostFollower, AJackTransportPositionIsTheSameBeat) {
    HostPosition::BarBeatTick bbt;
    bbt.valid = true;
    bbt.bar = 3;
    bbt.beat = 2;
    bbt.tick = 960;
    bbt.beatsPerMinute = 120;
    Host jack(48000), lv2(48000);
    jack.block(512, {{0, HostPosition::of(true, bbt)}});
    lv2.block(512, {{0, rolling(9.5, 120)}});
    EXPECT_EQ(jack.kinds(), "HostSteps1 Locate6 Resume0 Tempo125 ");  // step 38 of 32: 6
    EXPECT_EQ(jack.kinds(), lv2.kinds());
    EXPECT_EQ(jack.stepFrames(), lv2.stepFrames());
    // Without a timebase master JACK gives no BBT: rolling alone, the pattern at its own tempo.
    Host plain(48000);
    plain.block(512, {{7, HostPosition::of(true, HostPosition::BarBeatTick{})}});
    EXPECT_EQ(plain.kinds(), "Play0 ");
}

// The engine's side of following a host's transport: steps timed by a host's grid instead of
// the step period, a step clock moved to a step, a start with a step at once, and whole panels
// posted from the host's thread. Rendered offline, on the engine's own timeline.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "FakeAudioDevice.h"
#include "engine/SoundEngine.h"

using namespace ks;

namespace {

// An engine stopped at start-up, whose events are posted at samples of its own timeline (as
// a host's thread posts them) and which renders one sample at a time, noting each sample whose
// boundary ran a step.
struct Timeline {
    SoundEngine engine{std::make_unique<test::FakeAudioDevice>()};
    std::vector<std::int64_t> stepSamples;
    std::int64_t rendered = 0;

    Timeline() {
        EXPECT_TRUE(engine.InitAudio(0));
        engine.startPlayback();
    }
    ControlPanel& panel() { return engine.offlinePanel(); }
    void at(std::int64_t sample, EngineEvent e) {
        e.clock = EventClock::Timeline;
        e.timeNs = SoundEngine::timelineNs(static_cast<double>(sample));
        engine.postExternal(0, e);
    }
    void at(std::int64_t sample, EngineEventKind kind, int value = 0) { at(sample, EngineEvent::of(kind, value)); }
    void renderTo(std::int64_t sample) {
        std::int16_t out = 0;
        for (; rendered < sample; ++rendered) {
            engine.render(&out, 1);
            engine.takeSnapshot();
            if (engine.snapshot().steps > static_cast<std::int64_t>(stepSamples.size())) stepSamples.push_back(rendered);
        }
    }
    // The millisecond that takes what is due at `sample`: the first whose boundary is at or after it.
    static std::int64_t msOf(std::int64_t sample) {
        std::int64_t ms = 0;
        while (SoundEngine::boundarySample(ms) < sample) ++ms;
        return ms;
    }
    static std::int64_t landsAt(std::int64_t sample) { return SoundEngine::boundarySample(msOf(sample)); }
};

}  // namespace

// While a host's grid times the steps, they come on its Step events only: the step period,
// a tempo change and the clock's start add none. Handed back, the period times them again from
// the last step.
TEST(EngineHostSteps, TheHostsGridTimesTheStepsUntilItHandsThemBack) {
    Timeline t;
    t.panel().sltempo.setValue(10);
    t.at(100, EngineEventKind::HostSteps, 1);
    t.at(100, EngineEventKind::Resume);
    const std::vector<std::int64_t> grid = {1000, 1500, 4410, 4411, 4432, 4433, 9000};
    for (std::int64_t s : grid) t.at(s, EngineEventKind::Step);
    t.at(5000, EngineEvent::slider(SliderId::sltempo, 0, 3));
    t.at(12000, EngineEventKind::HostSteps, 0);
    t.renderTo(14000);

    std::vector<std::int64_t> expected;
    for (std::int64_t s : grid) {
        const std::int64_t b = Timeline::landsAt(s);
        if (expected.empty() || expected.back() != b) expected.push_back(b);  // two in one millisecond are one step
    }
    // Handed back at 12000: the last step (9000's millisecond) is long past a period of 3 ms,
    // so one is due at once, then every 3 ms.
    std::int64_t ms = Timeline::msOf(12000);
    while (SoundEngine::boundarySample(ms) < 14000) {
        expected.push_back(SoundEngine::boundarySample(ms));
        ms += 3;
    }
    EXPECT_EQ(t.stepSamples, expected);
    EXPECT_EQ(SoundEngine::boundarySample(Timeline::msOf(4410)), 4410) << "4410 is a boundary: the step lands on it";
}

// Play and a step at one moment start the pattern at once (a host's start when its tempo is
// not followed): step 0 at that millisecond, then every period.
TEST(EngineHostSteps, PlayWithAStepStartsAtOnce) {
    Timeline t;
    t.panel().sltempo.setValue(25);
    t.at(777, EngineEventKind::Play);
    t.at(777, EngineEventKind::Step);
    t.renderTo(777 + 22050 / 5);
    ASSERT_GE(t.stepSamples.size(), 8u);
    const std::int64_t first = Timeline::msOf(777);
    for (std::size_t k = 0; k < t.stepSamples.size(); ++k)
        EXPECT_EQ(t.stepSamples[k], SoundEngine::boundarySample(first + 25 * static_cast<std::int64_t>(k))) << k;
    EXPECT_EQ(t.engine.snapshot().stepno, static_cast<std::int16_t>(t.stepSamples.size() % 32));
}

// Locating moves the red lamp and the position; the next step plays the located step, wrapped
// into the pattern's length as it stands when the event lands.
TEST(EngineHostSteps, LocateMovesThePositionWithinThePattern) {
    struct Case { int length, step, located; };
    for (const Case c : {Case{32, 5, 5}, Case{4, 7, 3}, Case{1, 31, 0}, Case{32, 31, 31}, Case{12, -3, 0}, Case{9, 900, 0}}) {
        SCOPED_TRACE(testing::Message() << "length " << c.length << " step " << c.step);
        Timeline t;
        t.panel().Slider6.setValue(c.length);
        t.panel().Slidertone[c.located].setValue(7);
        t.at(50, EngineEventKind::HostSteps, 1);
        t.at(50, EngineEventKind::Resume);
        t.at(50, EngineEventKind::Locate, c.step);
        t.renderTo(100);  // lands on millisecond 3, sample 67
        t.engine.takeSnapshot();
        const EngineSnapshot& s = t.engine.snapshot();
        EXPECT_EQ(s.stepno, c.located);
        for (int i = 0; i < kSteps; ++i)
            EXPECT_EQ(s.positionLamps[i], i == c.located ? colours::red : colours::black) << "lamp " << i;
        t.at(500, EngineEventKind::Step);
        t.renderTo(600);
        t.engine.takeSnapshot();
        EXPECT_EQ(t.engine.snapshot().stepno, (c.located + 1) % c.length);
        EXPECT_EQ(t.engine.snapshot().toneLamps[c.located], colours::green) << "the located step was played";
        EXPECT_EQ(t.engine.snapshot().voice.tone1, 7);
    }
}

// A host's thread posts whole panels without allocating: each lands whole at its own time,
// and a full set of slots refuses the next one until the engine has taken one.
TEST(EngineHostSteps, WholePanelsFromAnotherThreadLandAtTheirTime) {
    Timeline t;
    PanelImage image;
    image.capture(t.panel());
    auto timed = [](std::int64_t sample) {
        EngineEvent e;
        e.clock = EventClock::Timeline;
        e.timeNs = SoundEngine::timelineNs(static_cast<double>(sample));
        return e;
    };
    int accepted = 0;
    for (int k = 0; k < 20; ++k) {
        image.Slider6 = static_cast<std::int16_t>(k + 1);
        image.rows[0][k] = static_cast<std::int16_t>(k % 25);
        if (t.engine.postExternalPanel(1, image, timed(1000 + 1000 * k))) ++accepted;
    }
    EXPECT_EQ(accepted, 8) << "eight slots, none freed before the engine renders";
    for (int k = 0; k < 8; ++k) {
        t.renderTo(1000 + 1000 * k - 25);
        EXPECT_EQ(t.panel().Slider6.value(), k == 0 ? 32 : k) << "not before its time";
        t.renderTo(1000 + 1000 * k + 25);
        EXPECT_EQ(t.panel().Slider6.value(), k + 1);
        EXPECT_EQ(t.panel().Slidertone[k].value(), k % 25);
    }
    image.Slider6 = 3;
    EXPECT_TRUE(t.engine.postExternalPanel(1, image, timed(9500))) << "taken slots are free again";
    EXPECT_FALSE(t.engine.postExternalPanel(SoundEngine::kExternalLanes, image, timed(9500)));
    t.renderTo(9600);
    EXPECT_EQ(t.panel().Slider6.value(), 3);
}

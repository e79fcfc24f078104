#include <gtest/gtest.h>

#include "sound/LevelDecay.h"

using namespace ks;

TEST(DecayTick, FallsInEqualStepsAndStopsAtZero) {
    struct Case { int level, damount, ticks, expected; };
    const Case cases[] = {
        {100, 10, 1, 90}, {100, 10, 10, 0}, {100, 10, 25, 0}, {5, 10, 1, 0},
        {100, 0, 50, 100}, {100, 25, 3, 25}, {0, 25, 1, 0}, {99, 1, 99, 0},
    };
    for (const auto& c : cases) {
        VoiceState v;
        v.level = static_cast<std::int16_t>(c.level);
        v.damount = static_cast<std::int16_t>(c.damount);
        for (int i = 0; i < c.ticks; ++i) DecayTick(v);
        EXPECT_EQ(v.level, c.expected) << c.level << " - " << c.damount << " x " << c.ticks;
    }
}

TEST(DecayPacer, OneTickPerElapsedMillisecondWhateverTheTimerDoes) {
    DecayPacer pacer;
    pacer.start(1000);
    std::int64_t total = 0;
    // A timer that fires irregularly, at about 840 events a second.
    std::int64_t now = 1000;
    for (int i = 0; i < 840; ++i) {
        now = 1000 + (i + 1) * 1000 / 840;
        total += pacer.due(now);
    }
    EXPECT_EQ(total, now - 1000);
    EXPECT_EQ(pacer.due(now), 0) << "nothing twice";
}

TEST(DecayPacer, LongStallIsNotCaughtUpInOneBurst) {
    DecayPacer pacer;
    pacer.start(0);
    EXPECT_EQ(pacer.due(5000), DecayPacer::kMaxBurst);
    EXPECT_EQ(pacer.due(5001), 1);
}

/*
 * Checks that DecayTick lowers a voice's level by damount per call, stops at zero, and leaves it
 * unchanged when damount is zero.
 */
#include <gtest/gtest.h>

#include "sound/LevelDecay.h"

using namespace ks;

TEST(DecayTick, FallsInEqualStepsAndStopsAtZero) {
    struct Case { int level, damount, ticks, expected; };
    // Each case gives level, step, calls and result; 5 less one step of 10 ends at 0, not −5.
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

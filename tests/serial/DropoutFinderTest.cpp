// The dropout finder the side-by-side test counts with: a gap is a run of near-silence of at
// least the given length, wherever it lies in the span looked at.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "PulseRecording.h"

using namespace ks::test;

namespace {

struct Gap {
    std::size_t at, length;
    std::int16_t level = 0;  // what the gap holds: silence, or noise within +-2
};

// A loud tone of `n` samples (never within +-2 of zero) with the gaps cut into it.
std::vector<std::int16_t> toneWithGaps(std::size_t n, const std::vector<Gap>& gaps) {
    std::vector<std::int16_t> s(n);
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<std::int16_t>(i % 2 ? 3000 : -3000);
    for (const Gap& g : gaps)
        for (std::size_t i = g.at; i < g.at + g.length && i < n; ++i)
            s[i] = static_cast<std::int16_t>(i % 2 ? g.level : -g.level);
    return s;
}

}  // namespace

TEST(DropoutFinder, CountsEachGapOfTheLeastLengthOrMoreOnceWithinTheSpan) {
    struct Case {
        const char* what;
        std::vector<Gap> gaps;
        std::size_t from, count;
        int dropouts;
        std::size_t longest, total;
    };
    const Case cases[] = {
        {"no gap", {}, 0, 1000, 0, 0, 0},
        {"one just long enough", {{100, 44}}, 0, 1000, 1, 44, 44},
        {"one a sample short", {{100, 43}}, 0, 1000, 0, 0, 0},
        {"noise within 2 of zero is a gap", {{100, 50, 2}}, 0, 1000, 1, 50, 50},
        {"noise of 3 is sound", {{100, 50, 3}}, 0, 1000, 0, 0, 0},
        {"two, the longer counted as the longest", {{100, 60}, {400, 200}}, 0, 1000, 2, 200, 260},
        {"one at the very end of the span", {{900, 100}}, 0, 1000, 1, 100, 100},
        {"cut by the span's start to less than the least", {{100, 60}}, 130, 870, 0, 0, 0},
        {"outside the span", {{100, 60}, {700, 60}}, 0, 500, 1, 60, 60},
        {"a span past the recording's end", {{950, 50}}, 0, 5000, 1, 50, 50},
    };
    for (const Case& c : cases) {
        const Dropouts d = findDropouts(toneWithGaps(1000, c.gaps), c.from, c.count, 44);
        EXPECT_EQ(d.count, c.dropouts) << c.what;
        EXPECT_EQ(d.longest, c.longest) << c.what;
        EXPECT_EQ(d.total, c.total) << c.what;
    }
}

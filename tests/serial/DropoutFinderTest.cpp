// The dropout finder the side-by-side test counts with: a gap is a run of near-silence of at
// least the given length, wherever it lies in the span looked at.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "PulseRecording.h"

using namespace ks::test;

namespace {

// A span of samples overwritten by toneWithGaps: `at` and `length` count samples, and `level` 0
// leaves true silence.
struct Gap {
    std::size_t at, length;
    std::int16_t level = 0;  // what the gap holds: silence, or noise within +-2
};

// A loud tone of `n` samples (never within +-2 of zero) with the gaps cut into it.
std::vector<std::int16_t> toneWithGaps(std::size_t n, const std::vector<Gap>& gaps) {
    std::vector<std::int16_t> s(n);
    // Odd samples are +3000 and even ones -3000, so every sample outside a gap is far from the +-2
    // band the finder treats as near-silence.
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
    // Each case is checked against a least length of 44: {100, 43} is one sample short and counts
    // nothing. The total is the sum of counted lengths (60 + 200 = 260). Starting at 130 leaves
    // only 30 of the gap at 100..159, under 44.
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
        // Every case uses a 1000-sample recording.
        const Dropouts d = findDropouts(toneWithGaps(1000, c.gaps), c.from, c.count, 44);
        EXPECT_EQ(d.count, c.dropouts) << c.what;
        EXPECT_EQ(d.longest, c.longest) << c.what;
        EXPECT_EQ(d.total, c.total) << c.what;
    }
}

TEST(DropoutFinder, FindsTheLastStretchClearOfGapsFromTheGivenStart) {
    struct Case {
        const char* what;
        std::vector<Gap> gaps;
        std::size_t from, length;
        std::optional<std::size_t> start;
    };
    // With no gap, a 300-sample stretch starts at 1000 - 300 = 700. A gap at 900..949 pushes it
    // back to end at 900, giving 600. A gap at 950..999 gives 650.
    const Case cases[] = {
        {"no gap: the recording's end", {}, 0, 300, 700},
        {"a gap in the last stretch: the one before it", {{900, 50}}, 0, 300, 600},
        {"a gap at the very end", {{950, 50}}, 0, 300, 650},
        {"too little after the last gap: between two gaps", {{100, 50}, {800, 50}}, 0, 300, 500},
        {"a run shorter than a gap is sound", {{900, 43}}, 0, 300, 700},
        {"noise within 2 of zero is a gap", {{900, 50, 2}}, 0, 300, 600},
        {"gaps everywhere: none", {{200, 50}, {500, 50}, {800, 50}}, 0, 300, std::nullopt},
        {"nothing before the start counts", {{900, 50}}, 650, 250, 650},
        {"the start leaves too little", {{900, 50}}, 700, 250, std::nullopt},
        {"longer than the recording: none", {}, 0, 1001, std::nullopt},
    };
    // An empty optional stands for no stretch of that length clear of gaps at or after `from`.
    for (const Case& c : cases)
        EXPECT_EQ(lastClearStretch(toneWithGaps(1000, c.gaps), c.from, c.length, 44), c.start) << c.what;
}

// The engine's 22050 Hz at an output's rate: every converter, at the rates servers run, keeps
// the fixed delay it states, and never renders a frame before the period that is due to play it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "sound/ResampledStream.h"

using namespace ks;

namespace {

// A click at one source frame, silence elsewhere; counts what it rendered.
class ClickSource : public AudioSource {
public:
    std::int64_t clickAt = -1;
    std::int64_t rendered = 0;
    void render(std::int16_t* out, int frames) override {
        for (int i = 0; i < frames; ++i) out[i] = rendered + i == clickAt ? 30000 : 0;
        rendered += frames;
    }
};

struct Case {
    Resampler::Library library;
    double rate;
};

class ResampledStreamTest : public ::testing::TestWithParam<Case> {};

// A click the source renders at sourceFrameFor(J), for a frame J in the middle of a period,
// peaks at J + delayFrames() at the output, whatever the periods were, within a source
// frame's rounding; and it is never rendered before J's period starts.
TEST_P(ResampledStreamTest, AClickForAFrameIsHeardAtTheStatedDelay) {
    const Case c = GetParam();
    ResampledStream stream(c.rate, 4096, c.library);
    ASSERT_TRUE(stream.ok());
    const double ratio = c.rate / ResampledStream::kInRate;
    EXPECT_GT(stream.delayFrames(), 0);
    std::mt19937 random(7);
    ClickSource source;
    for (int trial = 0; trial < 12; ++trial) {
        std::vector<float> out(4096), all;
        const int period = std::vector<int>{64, 128, 256, 1024, 100, 333}[static_cast<std::size_t>(trial % 6)];
        // Some periods first, then J at a random frame of the next one.
        for (int i = 0; i < 5 + trial; ++i) {
            stream.pull(source, out.data(), period);
            all.insert(all.end(), out.begin(), out.begin() + period);
        }
        const std::int64_t j = stream.framesOut() + static_cast<std::int64_t>(random() % static_cast<unsigned>(period));
        source.clickAt = static_cast<std::int64_t>(std::ceil(stream.sourceFrameFor(j)));
        EXPECT_GE(source.clickAt, source.rendered) << "the frame for J was rendered before J's period";
        const std::int64_t offset = static_cast<std::int64_t>(all.size()) - stream.framesOut();
        while (stream.framesOut() < j + static_cast<std::int64_t>(stream.delayFrames()) + 200) {
            stream.pull(source, out.data(), period);
            all.insert(all.end(), out.begin(), out.begin() + period);
        }
        const auto peak = std::max_element(all.begin(), all.end(), [](float a, float b) { return std::abs(a) < std::abs(b); });
        const double heardAt = static_cast<double>(peak - all.begin() - offset);
        // The click sits up to one source frame after J's own position.
        EXPECT_GE(heardAt, static_cast<double>(j) + stream.delayFrames() - 1.0) << "period " << period;
        EXPECT_LE(heardAt, static_cast<double>(j) + stream.delayFrames() + ratio + 1.0) << "period " << period;
    }
}

// The lead holds for periods of every size, changing from one cycle to the next as a server's
// may not, but as a resampler's uneven output makes the chunks fall.
TEST_P(ResampledStreamTest, NothingIsRenderedAheadOfTheLead) {
    const Case c = GetParam();
    ResampledStream stream(c.rate, 2048, c.library);
    ClickSource source;
    std::vector<float> out(2048);
    std::mt19937 random(11);
    for (int i = 0; i < 3000; ++i) {
        ASSERT_LE(static_cast<double>(source.rendered), stream.sourceFrameFor(stream.framesOut())) << "cycle " << i;
        stream.pull(source, out.data(), 1 + static_cast<int>(random() % 2048));
    }
}

// A period longer than the stream was made for plays silence and moves nothing.
TEST_P(ResampledStreamTest, APeriodBeyondTheLargestIsSilence) {
    const Case c = GetParam();
    ResampledStream stream(c.rate, 256, c.library);
    ClickSource source;
    std::vector<float> out(512, 1.0f);
    stream.pull(source, out.data(), 512);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return v == 0.0f; }));
    EXPECT_EQ(stream.framesOut(), 0);
    EXPECT_EQ(source.rendered, 0);
}

INSTANTIATE_TEST_SUITE_P(LibrariesAndRates, ResampledStreamTest,
                         ::testing::Values(Case{Resampler::kChosen, 48000}, Case{Resampler::kChosen, 44100},
                                           Case{Resampler::kChosen, 96000}, Case{Resampler::Library::Samplerate, 48000},
                                           Case{Resampler::Library::SoxrMedium, 44100}));

}  // namespace

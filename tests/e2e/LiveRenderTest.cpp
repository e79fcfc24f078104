// A pattern played live through SDL's disk driver against the render of the same pattern:
// the same tones in the same order, steps the same time apart, the same waveform cycles.
#include <QPushButton>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "AudioWindow.h"
#include "FigureLog.h"
#include "SignalAnalysis.h"
#include "document/PanelValues.h"
#include "render/PatternRender.h"

using namespace ks;
using namespace ks::test;

namespace {

constexpr int kTempo = 60;
constexpr int kSteps8 = 8;
const int kTones[kSteps8] = {3, 7, 5, 12, 2, 9, 4, 6};

// Where each step starts. Within a step the sound repeats exactly every 360 samples (one loop;
// no modulation, no decay), so the first sample that differs from the one a cycle before is
// where the loops changed: the step's start, sample-exactly. Its tone is the harmonic of the
// cycle that follows.
struct StepStart {
    int tone;
    std::size_t at;
};

std::vector<StepStart> stepStarts(Samples s) {
    std::vector<StepStart> out;
    for (std::size_t i = 0; i + 360 <= s.size(); ++i) {
        const std::int16_t cycleBefore = i >= 360 ? s[i - 360] : 0;  // silence before the first sample
        if (s[i] == cycleBefore) continue;
        const int h = dominantHarmonic(s.subspan(i, 360));
        if (h != 0 && (out.empty() || out.back().tone != h)) out.push_back({h, i});
        i += 359;  // the next cycle still differs from this one's predecessor
    }
    return out;
}

// True when `a` and `b` (360 samples each) are the same cycle, one rotated against the other.
bool sameCycle(Samples a, Samples b) {
    for (std::size_t r = 0; r < 360; ++r) {
        bool all = true;
        for (std::size_t i = 0; i < 360 && all; ++i) all = a[i] == b[(i + r) % 360];
        if (all) return true;
    }
    return false;
}

}  // namespace

using LiveRender = AudioWindow;

TEST_F(LiveRender, ThePatternPlayedLiveIsItsRender) {
    ASSERT_TRUE(start("disk"));
    auto& p = synth->panel;
    for (int i = 0; i < kSteps; ++i) {
        p.Slidertone[i].setValue(kTones[i % kSteps8]);
        p.slider1[i].setValue(0);  // each note holds until the next step
    }
    p.Slider6.setValue(kSteps8);
    p.sltempo.setValue(kTempo);
    QTest::mouseClick(form->button("cmdplay"), Qt::LeftButton);
    ASSERT_TRUE(waitForSound(2 * kSteps8 * kTempo + 200));
    QTest::mouseClick(form->button("cmdstop"), Qt::LeftButton);
    const PanelValues values = captureValues(p, synth->pen.colour);
    closeWindow();
    const auto live = readRawS16(recordingPath());

    PatternRender render(values);
    std::vector<std::int16_t> rendered(static_cast<std::size_t>(render.framesFor(RenderLength{2, 0})));
    render.render(rendered.data(), static_cast<int>(rendered.size()));

    const auto liveSteps = stepStarts(Samples(live));
    const auto renderSteps = stepStarts(Samples(rendered));
    ASSERT_GE(liveSteps.size(), 12u) << "too few steps heard live";
    ASSERT_GE(renderSteps.size(), 14u);
    // The live recording begins with silence before play; its first heard step is step 0.
    ASSERT_EQ(liveSteps[0].tone, kTones[0]);
    std::size_t n = std::min(liveSteps.size(), renderSteps.size());
    double worstMs = 0;
    int cyclesCompared = 0;
    for (std::size_t k = 0; k < n; ++k) {
        EXPECT_EQ(liveSteps[k].tone, renderSteps[k].tone) << "step " << k;
        EXPECT_EQ(renderSteps[k].tone, kTones[k % kSteps8]) << "step " << k;
        // Step times counted from the first step.
        const double liveMs = (liveSteps[k].at - liveSteps[0].at) / 22.05;
        const double renderMs = (renderSteps[k].at - renderSteps[0].at) / 22.05;
        worstMs = std::max(worstMs, std::abs(liveMs - renderMs));
        // The same cycle in the middle of the step, whatever each loop's position.
        const std::size_t lmid = liveSteps[k].at + 400, rmid = renderSteps[k].at + 400;
        if (k + 1 < n && lmid + 360 < live.size() && rmid + 360 < rendered.size()) {
            EXPECT_TRUE(sameCycle(Samples(live).subspan(lmid, 360), Samples(rendered).subspan(rmid, 360)))
                << "step " << k << ": the live cycle is not the rendered one";
            ++cyclesCompared;
        }
    }
    char line[200];
    std::snprintf(line, sizeof line,
                  "live against render: %zu steps in the same order, step times at most %.2f ms apart, %d cycles "
                  "compared, all identical",
                  n, worstMs, cyclesCompared);
    reportFigure(line);
    EXPECT_LE(worstMs, 1.5);
    EXPECT_GE(cyclesCompared, 10);
}

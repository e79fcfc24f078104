// Reading the panel into plain values and writing them back through the sliders.
#include <gtest/gtest.h>

#include <vector>

#include "DocumentSamples.h"
#include "document/PanelValues.h"

using namespace ks;

// applyValues goes through the sliders, so their listeners fire: the tempo listener must hear
// exactly one value, the sample's 1600, and the draw-mode listener index 0, while the pen becomes
// the first palette colour.
TEST(PanelValues, WrittenBackThroughTheSlidersSoEveryListenerHears) {
    ControlPanel panel;
    Colour pen = colours::white;
    const PanelValues wanted = test::sampleDocument(1.0).values;
    std::vector<int> heardTempo;
    panel.sltempo.listen([&](int v) { heardTempo.push_back(v); });
    int heardDrawMode = -1;
    panel.optraw.listen([&](int i) { heardDrawMode = i; });

    ASSERT_TRUE(applyValues(wanted, panel, pen));
    EXPECT_EQ(captureValues(panel, pen), wanted);
    EXPECT_EQ(heardTempo, std::vector<int>{1600});
    EXPECT_EQ(heardDrawMode, 0);
    EXPECT_EQ(pen, kPalette[0]);
}

// Each case spoils a single value of an otherwise valid set; applyValues must return false and
// leave panel and pen as they were, so every value is checked before any slider is moved.
TEST(PanelValues, OneValueOutOfRangeWritesNothingAtAll) {
    struct Case { const char* what; void (*spoil)(PanelValues&); };
    const Case cases[] = {
        {"last decay step 26", [](PanelValues& v) { v.steps[7][31] = 26; }},
        {"length 0", [](PanelValues& v) { v.Slider6 = 0; }},
        {"pen column 32", [](PanelValues& v) { v.Sliderdraw = 32; }},
        {"draw mode 0", [](PanelValues& v) { v.drawMode = 0; }},
        {"pen colour not in the palette", [](PanelValues& v) { v.penColour = rgb(1, 2, 3); }},
    };
    for (const Case& c : cases) {
        ControlPanel panel;
        Colour pen = colours::white;
        // Captured from a fresh panel and white pen, so any partial write before the failure would
        // show as a difference.
        const PanelValues before = captureValues(panel, pen);
        PanelValues values = test::sampleDocument(1.0).values;
        c.spoil(values);
        EXPECT_FALSE(applyValues(values, panel, pen)) << c.what;
        EXPECT_EQ(captureValues(panel, pen), before) << c.what;
    }
}

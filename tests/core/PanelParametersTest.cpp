// The parameter table: the panel's sliders are made from it, and people, files and code
// find each parameter in it by the name they know.
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "panel/ControlPanel.h"
#include "panel/PanelParameters.h"

using namespace ks;

namespace {

// Compares the slider's range, its current value, both change steps and its tick spacing with the
// entry; the value is checked against createdWith, so the panel passed in must not have been
// changed since it was built. `where` names the slider in each failure message.
void expectMadeFrom(const Slider& s, const PanelParameter& p, const std::string& where) {
    EXPECT_EQ(s.min(), p.min) << where;
    EXPECT_EQ(s.max(), p.max) << where;
    EXPECT_EQ(s.value(), p.createdWith) << where;
    EXPECT_EQ(s.smallChange(), p.smallChange) << where;
    EXPECT_EQ(s.largeChange(), p.largeChange) << where;
    EXPECT_EQ(s.tickEvery(), p.tickEvery) << where;
}

}  // namespace

// Each member of the panel paired here by hand with the entry it must be made from, so a
// row or slider made from a neighbour's entry shows.
TEST(PanelParameters, EverySliderOfThePanelIsMadeFromItsEntry) {
    // A fresh panel, so every slider still holds the value it was created with, as expectMadeFrom
    // needs.
    ControlPanel panel;
    const struct {
        StepRow* row;
        const PanelParameter& parameter;
    } rows[] = {{&panel.Slidertone, parameters::tone},     {&panel.Slidertl1, parameters::wave1},
                {&panel.Sliderw21, parameters::wave2},     {&panel.Slideramsp1, parameters::amSpeed1},
                {&panel.Slideramsp21, parameters::amSpeed2}, {&panel.Sliderfm1, parameters::fmSpeed},
                {&panel.VScroll1, parameters::volume},     {&panel.slider1, parameters::decay}};
    // The pairs below must cover kStepRowParameters exactly, so a row added to the table without a
    // pair written here fails this line.
    ASSERT_EQ(std::size(rows), kStepRowParameters.size());
    for (std::size_t r = 0; r < std::size(rows); ++r) {
        const PanelParameter& p = rows[r].parameter;
        // Position r must agree in three places: in kStepRowParameters, in stepRows() and through
        // stepRow(r). Entries are compared by address, so a copy of the right values held in
        // another object still fails.
        EXPECT_EQ(kStepRowParameters[r], &p) << "row " << r << " of the grid is " << p.control;
        EXPECT_EQ(panel.stepRows()[r], rows[r].row) << p.control;
        EXPECT_EQ(&panel.stepRow(static_cast<int>(r)), rows[r].row) << p.control;
        // Every one of the kSteps sliders in the row is checked, and each is labelled as
        // control(i) in failure messages.
        for (int i = 0; i < kSteps; ++i) expectMadeFrom((*rows[r].row)[i], p, std::string(p.control) + "(" + std::to_string(i) + ")");
    }
    const struct {
        Slider* slider;
        const PanelParameter& parameter;
    } singles[] = {{&panel.Slider6, parameters::length},
                   {&panel.Slider9, parameters::secondToneOffset},
                   {&panel.sltempo, parameters::tempo},
                   {&panel.Sliderdraw, parameters::drawColumn}};
    // The same count check for the sliders that stand alone, against kSingleSliderParameters.
    ASSERT_EQ(std::size(singles), kSingleSliderParameters.size());
    for (std::size_t s = 0; s < std::size(singles); ++s) {
        const PanelParameter& p = singles[s].parameter;
        EXPECT_EQ(kSingleSliderParameters[s], &p) << p.control;
        // singleSlider(s) must return the slider paired with entry s, in the table's order.
        EXPECT_EQ(&panel.singleSlider(static_cast<int>(s)), singles[s].slider) << p.control;
        expectMadeFrom(*singles[s].slider, p, std::string(p.control));
    }
}

// What people read and what a file holds, found from the control's name and from the
// file's key; the tempo is a period in milliseconds and the length counts steps.
TEST(PanelParameters, EachParameterIsFoundByItsControlAndByItsKey) {
    const struct {
        const char* control;
        const char* name;
        const char* key;
        const char* unit;
    } expected[] = {
        {"Slidertone", "Tone", "tone", ""},
        {"Slidertl1", "Wave 1", "shape1", ""},
        {"Sliderw21", "Wave 2", "shape2", ""},
        {"Slideramsp1", "AM speed 1", "am1Speed", ""},
        {"Slideramsp21", "AM speed 2", "am2Speed", ""},
        {"Sliderfm1", "FM speed", "fmSpeed", ""},
        {"VScroll1", "Volume", "volume", ""},
        {"slider1", "Decay", "decay", "per ms"},
        {"Slider6", "Length", "length", "steps"},
        {"Slider9", "Second tone offset", "secondToneOffset", ""},
        {"sltempo", "Tempo", "tempoMs", "ms"},
        {"Sliderdraw", "Draw column", "drawColumn", ""},
    };
    // There is one expected line per entry, and index i of kPanelParameters is checked at each
    // step: the eight rows come first, then the four single sliders.
    ASSERT_EQ(std::size(expected), kPanelParameters.size());
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const auto& e = expected[i];
        const PanelParameter* p = parameterOfControl(e.control);
        ASSERT_NE(p, nullptr) << e.control;
        EXPECT_EQ(kPanelParameters[i], p) << "the table lists the rows, then the single sliders: " << e.control;
        EXPECT_EQ(p->control, e.control);
        EXPECT_EQ(p->name, e.name) << e.control;
        EXPECT_EQ(p->key, e.key) << e.control;
        EXPECT_EQ(p->unit, e.unit) << e.control;
        // Found by its key, the entry is the same object that its control's name finds.
        EXPECT_EQ(parameterOfKey(e.key), p) << e.key;
        // Control names and keys are separate sets of names, so neither lookup accepts a name from
        // the other set.
        EXPECT_EQ(parameterOfKey(e.control), nullptr) << "a control's name is no key: " << e.control;
        EXPECT_EQ(parameterOfControl(e.key), nullptr) << "a key is no control's name: " << e.key;
    }
    // These names must all miss: empty, an indexed control, a case change, a display name, the
    // short form of the tempo key (the key is tempoMs), an option group's name, and a bare prefix.
    for (const char* unknown : {"", "Slidertone(3)", "slidertone", "Tone", "tempo", "Optos1", "Slider"}) {
        EXPECT_EQ(parameterOfControl(unknown), nullptr) << unknown;
        EXPECT_EQ(parameterOfKey(unknown), nullptr) << unknown;
    }
}

/*
 * Moves the panel's values between the control panel and a PanelValues. captureValues reads every
 * step row and single slider, valuesFit checks each value against its control, and applyValues
 * writes them only when every value fits. Step rows are reached by index through a table of member
 * pointers.
 */
#include "document/PanelValues.h"

#include <algorithm>

namespace ks {
namespace {

// All three functions use this order, so reordering it would put saved rows into other controls.
constexpr StepRow ControlPanel::*kRowMembers[PanelValues::kRows] = {
    &ControlPanel::Slidertone,  &ControlPanel::Slidertl1,    &ControlPanel::Sliderw21, &ControlPanel::Slideramsp1,
    &ControlPanel::Slideramsp21, &ControlPanel::Sliderfm1, &ControlPanel::VScroll1,  &ControlPanel::slider1};

}  // namespace

// The row index is not checked; it must be below kRows.
const StepRow& stepRow(const ControlPanel& panel, int row) { return panel.*kRowMembers[row]; }
StepRow& stepRow(ControlPanel& panel, int row) { return panel.*kRowMembers[row]; }

bool isPaletteColour(Colour colour) { return std::find(std::begin(kPalette), std::end(kPalette), colour) != std::end(kPalette); }

PanelValues captureValues(const ControlPanel& panel, Colour penColour) {
    PanelValues v;
    for (int r = 0; r < PanelValues::kRows; ++r)
        for (int i = 0; i < kSteps; ++i) v.steps[r][i] = stepRow(panel, r)[i].value();
    for (const auto& s : kSingleSliders) v.*s.field = (panel.*s.slider).value();
    // The mode is stored counting from 1; applyValues subtracts one again.
    v.drawMode = panel.optraw.selected() + 1;
    v.penColour = penColour;
    return v;
}

bool valuesFit(const PanelValues& v, const ControlPanel& panel) {
    for (int r = 0; r < PanelValues::kRows; ++r)
        for (int i = 0; i < kSteps; ++i)
            if (!stepRow(panel, r)[i].accepts(v.steps[r][i])) return false;
    for (const auto& s : kSingleSliders)
        if (!(panel.*s.slider).accepts(v.*s.field)) return false;
    return (v.drawMode == 1 || v.drawMode == 2) && isPaletteColour(v.penColour);
}

bool applyValues(const PanelValues& v, ControlPanel& panel, Colour& penColour) {
    // When any value fails the check, neither the panel nor the pen colour is changed.
    if (!valuesFit(v, panel)) return false;
    // Column by column, as the resets write them, then the single sliders.
    for (int i = 0; i < kSteps; ++i)
        for (int r = 0; r < PanelValues::kRows; ++r) stepRow(panel, r)[i].setValue(v.steps[r][i]);
    for (const auto& s : kSingleSliders) (panel.*s.slider).setValue(v.*s.field);
    panel.optraw.select(v.drawMode - 1);
    penColour = v.penColour;
    return true;
}

}  // namespace ks

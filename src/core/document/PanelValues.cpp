/*
 * Moves values between a ControlPanel and a PanelValues. captureValues reads every step row, every
 * single slider and the draw-mode selection into plain numbers. applyValues writes them back only
 * after valuesFit has checked each one against the panel's own sliders, the draw mode and the
 * palette. Step rows are addressed in kStepRowParameters' order, and single sliders through
 * kSingleSliderFields. startUpValues builds a fresh panel, writes the start-up pattern into it and
 * captures it with a white pen.
 */
#include "core/document/PanelValues.h"

#include <algorithm>

#include "sequencer/PatternReset.h"

namespace ks {
namespace {

// Readers and writers pair the two tables by index, so any difference in length or in a control
// name at the same index stops compilation.
constexpr bool fieldsFollowTheTable() {
    for (std::size_t i = 0; i < kSingleSliderFields.size(); ++i)
        if (kSingleSliderFields[i].control != kSingleSliderParameters[i]->control) return false;
    return kSingleSliderFields.size() == kSingleSliderParameters.size();
}
static_assert(fieldsFollowTheTable());

}  // namespace

const StepRow& stepRow(const ControlPanel& panel, int row) { return panel.stepRow(row); }
StepRow& stepRow(ControlPanel& panel, int row) { return panel.stepRow(row); }

bool isPaletteColour(Colour colour) { return std::find(std::begin(kPalette), std::end(kPalette), colour) != std::end(kPalette); }

PanelValues captureValues(const ControlPanel& panel, Colour penColour) {
    PanelValues v;
    for (int r = 0; r < PanelValues::kRows; ++r)
        for (int i = 0; i < kSteps; ++i) v.steps[r][i] = stepRow(panel, r)[i].value();
    for (int s = 0; s < int(kSingleSliderFields.size()); ++s) v.*kSingleSliderFields[s].field = panel.singleSlider(s).value();
    // The draw mode is the selected button's index plus one (index 0 gives 1, index 1 gives 2);
    // applyValues subtracts the one again.
    v.drawMode = panel.optraw.selected() + 1;
    v.penColour = penColour;
    return v;
}

PanelValues startUpValues() {
    ControlPanel panel;
    panel.sltempo.setValue(200);
    for (int i = 0; i < kSteps; ++i) WriteStartColumn(panel, i, kResetSynthDecay);
    return captureValues(panel, colours::white);
}

bool valuesFit(const PanelValues& v, const ControlPanel& panel) {
    for (int r = 0; r < PanelValues::kRows; ++r)
        for (int i = 0; i < kSteps; ++i)
            if (!stepRow(panel, r)[i].accepts(v.steps[r][i])) return false;
    for (int s = 0; s < int(kSingleSliderFields.size()); ++s)
        if (!panel.singleSlider(s).accepts(v.*kSingleSliderFields[s].field)) return false;
    return (v.drawMode == 1 || v.drawMode == 2) && isPaletteColour(v.penColour);
}

bool applyValues(const PanelValues& v, ControlPanel& panel, Colour& penColour) {
    if (!valuesFit(v, panel)) return false;
    // Column by column, as the resets write them, then the single sliders.
    for (int i = 0; i < kSteps; ++i)
        for (int r = 0; r < PanelValues::kRows; ++r) stepRow(panel, r)[i].setValue(v.steps[r][i]);
    for (int s = 0; s < int(kSingleSliderFields.size()); ++s) panel.singleSlider(s).setValue(v.*kSingleSliderFields[s].field);
    panel.optraw.select(v.drawMode - 1);
    penColour = v.penColour;
    return true;
}

}  // namespace ks

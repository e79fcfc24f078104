#pragma once
#include <array>
#include <string_view>

#include "panel/Colour.h"
#include "panel/ControlPanel.h"

namespace ks {

// Everything a person can change that outlives a note, as plain numbers: the Value of
// every slider of the panel, the draw mode and the pen colour. The board's picture is
// kept beside it (DocumentCodec.h as PNG bytes, the window's Document.h as an image).
// Nothing here touches the voice.
struct PanelValues {
    static constexpr int kRows = static_cast<int>(kStepRowParameters.size());
    std::array<std::array<int, kSteps>, kRows> steps{};  // rows in the grid's order, top to bottom
    int Slider6 = 32;
    int Slider9 = 1;
    int sltempo = 200;
    int Sliderdraw = 0;
    int drawMode = 2;                 // the caption of the selected `optraw` button, 1 or 2
    Colour penColour = colours::white;

    bool operator==(const PanelValues&) const = default;
};

// The single sliders' fields in the order of kSingleSliderParameters, each beside the
// control name of its entry. Row r of `steps` is the row of kStepRowParameters[r].
struct SingleSliderField {
    std::string_view control;
    int PanelValues::*field;
};
constexpr std::array<SingleSliderField, 4> kSingleSliderFields = {{{"Slider6", &PanelValues::Slider6},
                                                                  {"Slider9", &PanelValues::Slider9},
                                                                  {"sltempo", &PanelValues::sltempo},
                                                                  {"Sliderdraw", &PanelValues::Sliderdraw}}};

// The step row of the panel under the given index of kStepRowParameters.
const StepRow& stepRow(const ControlPanel& panel, int row);
StepRow& stepRow(ControlPanel& panel, int row);

// True when `colour` is one of the eight palette colours a pen can take.
bool isPaletteColour(Colour colour);

PanelValues captureValues(const ControlPanel& panel, Colour penColour);

// The start-up pattern, as the window holds it right after start-up.
PanelValues startUpValues();

// Writes every slider through its model (so every listener hears of it) and selects the
// draw mode. Values are checked against the panel's ranges first: if any is out of range
// nothing at all is written and false is returned.
bool applyValues(const PanelValues& values, ControlPanel& panel, Colour& penColour);

// True when every value lies in its slider's range, the draw mode is 1 or 2 and the pen
// colour is a palette colour.
bool valuesFit(const PanelValues& values, const ControlPanel& panel);

}  // namespace ks

#pragma once
#include <array>
#include <string_view>

#include "panel/Colour.h"
#include "panel/ControlPanel.h"

namespace ks {

// Everything a person can change that outlives a note, as plain numbers: the Value of
// every slider of the panel, the draw mode and the pen colour. The board's picture is
// kept beside it (Document.h). Nothing here touches the voice.
struct PanelValues {
    static constexpr int kRows = 8;
    std::array<std::array<int, kSteps>, kRows> steps{};  // rows in the grid's order, top to bottom
    int Slider6 = 32;
    int Slider9 = 1;
    int sltempo = 200;
    int Sliderdraw = 0;
    int drawMode = 2;                 // the caption of the selected `optraw` button, 1 or 2
    Colour penColour = colours::white;

    bool operator==(const PanelValues&) const = default;
};

// The names under which the step rows and the single sliders are kept, in the grid's order.
constexpr std::array<std::string_view, PanelValues::kRows> kStepRowNames = {
    "Slidertone", "Slidertl1", "Sliderw21", "Slideramsp1", "Slideramsp21", "Sliderfm1", "VScroll1", "slider1"};

// The single sliders by name, with a way to reach each one's field and model.
struct SingleSlider {
    std::string_view name;
    int PanelValues::*field;
    Slider ControlPanel::*slider;
};
constexpr std::array<SingleSlider, 4> kSingleSliders = {{{"Slider6", &PanelValues::Slider6, &ControlPanel::Slider6},
                                                         {"Slider9", &PanelValues::Slider9, &ControlPanel::Slider9},
                                                         {"sltempo", &PanelValues::sltempo, &ControlPanel::sltempo},
                                                         {"Sliderdraw", &PanelValues::Sliderdraw, &ControlPanel::Sliderdraw}}};

// The step row of the panel under the given index of kStepRowNames.
const StepRow& stepRow(const ControlPanel& panel, int row);
StepRow& stepRow(ControlPanel& panel, int row);

// True when `colour` is one of the eight palette colours a pen can take.
bool isPaletteColour(Colour colour);

PanelValues captureValues(const ControlPanel& panel, Colour penColour);

// Writes every slider through its model (so every listener hears of it) and selects the
// draw mode. Values are checked against the panel's ranges first: if any is out of range
// nothing at all is written and false is returned.
bool applyValues(const PanelValues& values, ControlPanel& panel, Colour& penColour);

// True when every value lies in its slider's range, the draw mode is 1 or 2 and the pen
// colour is a palette colour.
bool valuesFit(const PanelValues& values, const ControlPanel& panel);

}  // namespace ks

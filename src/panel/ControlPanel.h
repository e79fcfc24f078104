#pragma once
#include <array>

#include "panel/Lamp.h"
#include "panel/OptionGroup.h"
#include "panel/PanelParameters.h"
#include "panel/Slider.h"
#include "panel/TimerSwitch.h"

namespace ks {

constexpr int kSteps = 32;
using StepRow = std::array<Slider, kSteps>;

// Every control of the main window that holds a parameter or shows state, with the
// values it is created with. The sliders are the only store of the pattern.
struct ControlPanel {
    ControlPanel();

    // Per-step rows, one column per step. Each slider's range and settings are its entry of
    // the parameter table (panel/PanelParameters.h).
    StepRow Slidertone;    // tone
    StepRow Slidertl1;     // waveshape of oscillator 1
    StepRow Sliderw21;     // waveshape of oscillator 2
    StepRow Slideramsp1;   // AM1 speed
    StepRow Slideramsp21;  // AM2 speed
    StepRow Sliderfm1;     // FM speed
    StepRow VScroll1;      // step volume
    StepRow slider1;       // decay per tick

    Slider Slider6;     // pattern length
    Slider Slider9;     // added to the tone into tone2
    Slider sltempo;     // step period in ms
    Slider Sliderdraw;  // pen column (hidden)

    OptionGroup Optos1{8, 0};  // waveshape of oscillator 1 (hidden)
    OptionGroup Optos2{8, 0};  // waveshape of oscillator 2 (hidden)
    OptionGroup optraw{2, 1};  // draw mode "1" / "2"

    std::array<Lamp, 8> lblcolor;  // palette swatches
    Lamp Picture3;                 // run lamp
    std::array<Lamp, kSteps> Picture4;  // position lamps
    std::array<Lamp, kSteps> picon;     // tone lamps
    Lamp Pickeys;                       // key lamp

    TimerSwitch Timer1{1, true};   // waveform tick
    TimerSwitch Timer2{0, true};   // decay tick, idle until the first note trigger
    TimerSwitch Timer3{75, false}; // step clock

    // The eight per-step rows in the order the grid shows them, top to bottom: row i is the
    // one of kStepRowParameters[i].
    std::array<StepRow*, 8> stepRows();
    StepRow& stepRow(int row);
    const StepRow& stepRow(int row) const;
    // The single slider of kSingleSliderParameters[index].
    Slider& singleSlider(int index);
    const Slider& singleSlider(int index) const;
};

}  // namespace ks

#pragma once
#include <array>

#include "panel/Lamp.h"
#include "panel/OptionGroup.h"
#include "panel/Slider.h"
#include "panel/TimerSwitch.h"

namespace ks {

constexpr int kSteps = 32;
using StepRow = std::array<Slider, kSteps>;

// Every control of the main window that holds a parameter or shows state, with the
// values it is created with. The sliders are the only store of the pattern.
struct ControlPanel {
    ControlPanel();

    // Per-step rows, one column per step.
    StepRow Slidertone;    // tone, 0..24
    StepRow Slidertl1;     // waveshape of oscillator 1, 0..7
    StepRow Sliderw21;     // waveshape of oscillator 2, 0..7
    StepRow Slideramsp1;   // AM1 speed, 0..100
    StepRow Slideramsp21;  // AM2 speed, 0..100
    StepRow Sliderfm1;     // FM speed, 0..100
    StepRow VScroll1;      // step volume, 0..100
    StepRow slider1;       // decay per tick, 0..25

    Slider Slider6;     // pattern length 1..32
    Slider Slider9;     // added to the tone into tone2, 1..24
    Slider sltempo;     // step period in ms, 1..1600
    Slider Sliderdraw;  // pen column, 0..31 (hidden)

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

    // The eight per-step rows in the order the grid shows them, top to bottom.
    std::array<StepRow*, 8> stepRows();
};

}  // namespace ks

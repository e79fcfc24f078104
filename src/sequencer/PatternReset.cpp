/*
 * Resets the pattern by writing each step column's start values through WriteStartColumn, which
 * gives every column the caller's decay.
 */
#include "sequencer/PatternReset.h"

namespace ks {

void WriteStartColumn(ControlPanel& p, int i, int decay) {
    p.Slidertone[i].setValue(0);
    p.Slidertl1[i].setValue(0);
    p.Sliderw21[i].setValue(0);
    p.Slideramsp1[i].setValue(0);
    p.Slideramsp21[i].setValue(0);
    p.Sliderfm1[i].setValue(0);
    p.VScroll1[i].setValue(90);
    p.slider1[i].setValue(decay);
}

void ResetPattern(ControlPanel& p, int decay) {
    for (int i = 0; i < kSteps; ++i) WriteStartColumn(p, i, decay);
    // Slider6 is the length that StepClock wraps the position at.
    p.Slider6.setValue(32);
}

}  // namespace ks

/*
 * Starts a step's note. Step i's panel values go into the two selectors and the voice's speeds,
 * modulation and tones. The voice level is raised to the step's volume, and Timer2 is switched on.
 * ApplyStep plays a step at its own tone.
 */
#include "sequencer/NoteTrigger.h"

#include <cstdint>

namespace ks {

void NoteTrigger(ControlPanel& p, VoiceState& v, int i, int t) {
    // An out-of-range step changes nothing.
    if (i < 0 || i >= kSteps) return;
    p.Optos1.select(p.Slidertl1[i].value());
    p.Optos2.select(p.Sliderw21[i].value());
    v.amsp = static_cast<std::int16_t>(p.Slideramsp1[i].value());
    v.fmsp = static_cast<std::int16_t>(p.Sliderfm1[i].value());
    v.amsp2 = static_cast<std::int16_t>(p.Slideramsp21[i].value());
    const int volume = p.VScroll1[i].value();
    // The level only rises: at 100, a step volume of 60 leaves it at 100, and both amplitudes
    // restart from it.
    if (v.level < volume) v.level = static_cast<std::int16_t>(volume);
    v.amp1 = v.level;
    v.amp2 = v.level;
    v.damount = static_cast<std::int16_t>(p.slider1[i].value());
    v.tone1 = static_cast<std::int16_t>(t);
    // The second tone sits Slider9 above the first: with an offset of 12, tone 40 gives 52.
    v.tone2 = static_cast<std::int16_t>(p.Slider9.value() + t);
    p.Timer2.setInterval(1);
    p.Timer2.setEnabled(true);
}

void ApplyStep(ControlPanel& p, VoiceState& v, int i) {
    if (i < 0 || i >= kSteps) return;
    NoteTrigger(p, v, i, p.Slidertone[i].value());
}

}  // namespace ks

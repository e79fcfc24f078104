#pragma once
#include <array>
#include <cstddef>
#include <string_view>

namespace ks {

// One slider of the panel, or one row of 32 step sliders that all share its settings, as
// the code, people and files know it. The panel's sliders are created from these entries,
// so a range is fixed here and nowhere else.
struct PanelParameter {
    std::string_view control;  // the control's name in the code; also its key in version 1 files
    std::string_view name;     // a plain name for people: undo labels, tooltips
    std::string_view key;      // its key in the document file
    std::string_view unit;     // what one step of the value is, for people; empty for a bare number
    int min;
    int max;
    int createdWith;  // the Value the slider is created with (start-up and resets write their own)
    int smallChange;
    int largeChange;
    int tickEvery;  // 0: no tick marks
    std::string_view about;  // what it does, in a few words for people: tooltips
};

namespace parameters {

// The eight per-step rows, top to bottom.
inline constexpr PanelParameter tone{"Slidertone", "Tone", "tone", "", 0, 24, 0, 1, 1, 0,
    "The note of the step: 0 is a rest, a higher value a higher note."};
inline constexpr PanelParameter wave1{"Slidertl1", "Wave 1", "shape1", "", 0, 7, 0, 1, 5, 1,
    "The waveshape of oscillator 1."};
inline constexpr PanelParameter wave2{"Sliderw21", "Wave 2", "shape2", "", 0, 7, 0, 1, 5, 1,
    "The waveshape of oscillator 2."};
inline constexpr PanelParameter amSpeed1{"Slideramsp1", "AM speed 1", "am1Speed", "", 0, 100, 0, 1, 5, 10,
    "The speed of amplitude modulation 1."};
inline constexpr PanelParameter amSpeed2{"Slideramsp21", "AM speed 2", "am2Speed", "", 0, 100, 0, 1, 5, 10,
    "The speed of amplitude modulation 2."};
inline constexpr PanelParameter fmSpeed{"Sliderfm1", "FM speed", "fmSpeed", "", 0, 100, 0, 1, 5, 10,
    "The speed of frequency modulation."};
inline constexpr PanelParameter volume{"VScroll1", "Volume", "volume", "", 0, 100, 90, 1, 5, 10,
    "The loudness of the step."};
// Taken off the level every millisecond of decay.
inline constexpr PanelParameter decay{"slider1", "Decay", "decay", "per ms", 0, 25, 0, 1, 5, 5,
    "How fast the note fades: 0 holds it."};

// The single sliders.
inline constexpr PanelParameter length{"Slider6", "Length", "length", "steps", 1, 32, 32, 1, 5, 1,
    "How many steps the sequence plays before it starts again."};
inline constexpr PanelParameter secondToneOffset{"Slider9", "Second tone offset", "secondToneOffset", "", 1, 24, 1, 1, 5, 1,
    "Added to the tone of each step to give the second tone."};
// The step period: a higher value is a slower sequence.
inline constexpr PanelParameter tempo{"sltempo", "Tempo", "tempoMs", "ms", 1, 1600, 1, 1, 5, 50,
    "The time of one step: a higher value plays slower."};
// The step column that draw mode "2" writes; hidden from people.
inline constexpr PanelParameter drawColumn{"Sliderdraw", "Draw column", "drawColumn", "", 0, 31, 0, 1, 5, 1,
    "The step that draw mode 2 writes."};

}  // namespace parameters

// The step rows in the grid's order, top to bottom, and the single sliders: the order in
// which a document lists them.
inline constexpr std::array<const PanelParameter*, 8> kStepRowParameters = {
    &parameters::tone,     &parameters::wave1,   &parameters::wave2,  &parameters::amSpeed1,
    &parameters::amSpeed2, &parameters::fmSpeed, &parameters::volume, &parameters::decay};
inline constexpr std::array<const PanelParameter*, 4> kSingleSliderParameters = {
    &parameters::length, &parameters::secondToneOffset, &parameters::tempo, &parameters::drawColumn};

// Every parameter: the step rows, then the single sliders.
inline constexpr std::array<const PanelParameter*, 12> kPanelParameters = {
    kStepRowParameters[0],      kStepRowParameters[1],      kStepRowParameters[2],      kStepRowParameters[3],
    kStepRowParameters[4],      kStepRowParameters[5],      kStepRowParameters[6],      kStepRowParameters[7],
    kSingleSliderParameters[0], kSingleSliderParameters[1], kSingleSliderParameters[2], kSingleSliderParameters[3]};

// The entry of a control ("Slidertone"; an array member's index is not part of it), or of a
// key in a document file; nullptr when there is none.
constexpr const PanelParameter* parameterOfControl(std::string_view control) {
    for (const PanelParameter* p : kPanelParameters)
        if (p->control == control) return p;
    return nullptr;
}
constexpr const PanelParameter* parameterOfKey(std::string_view key) {
    for (const PanelParameter* p : kPanelParameters)
        if (p->key == key) return p;
    return nullptr;
}

namespace detail {
// No two entries share a control name, a plain name or a key, and no key is any entry's
// control name: a file's keys can never be read as those of the other version.
constexpr bool parametersAreDistinct() {
    // By index, not by address: comparing addresses is no constant expression under UBSan.
    for (std::size_t i = 0; i < kPanelParameters.size(); ++i)
        for (std::size_t j = 0; j < kPanelParameters.size(); ++j) {
            const PanelParameter& a = *kPanelParameters[i];
            const PanelParameter& b = *kPanelParameters[j];
            if (a.key == b.control) return false;
            if (i != j && (a.control == b.control || a.name == b.name || a.key == b.key)) return false;
        }
    return true;
}
constexpr bool parametersAreWellFormed() {
    for (const PanelParameter* p : kPanelParameters)
        if (p->min > p->max || p->createdWith < p->min || p->createdWith > p->max || p->smallChange < 1 ||
            p->largeChange < 1 || p->tickEvery < 0 || p->control.empty() || p->name.empty() || p->key.empty() ||
            p->about.empty())
            return false;
    return true;
}
}  // namespace detail
static_assert(detail::parametersAreDistinct());
static_assert(detail::parametersAreWellFormed());

}  // namespace ks

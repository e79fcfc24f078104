/*
 * Turns one pen movement on the drawing board into panel and voice-state values. The x position
 * picks the pen column, one per 160 twips. The pen's colour picks a row of step sliders and a
 * divisor. y divided by that divisor then sets the slider at the chosen step, and three colours
 * also give a voice-state value of y div 50. The optional-returning overload does the panel writes
 * and hands that value back; the other overload writes it into the VoiceState.
 */
#include "board/DrawMapping.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "sound/Rounding.h"

namespace ks {
namespace {

// Far beyond any screen, but keeps the integer conversions defined.
double bounded(double v) {
    // NaN becomes 0 and anything past ±1e9 is pinned there, so the later casts to int and long
    // long stay within range.
    constexpr double kLimit = 1e9;
    if (std::isnan(v)) return 0;
    return v < -kLimit ? -kLimit : (v > kLimit ? kLimit : v);
}

// Pins an int into the int16 range, e.g. 40000 becomes 32767 and -40000 becomes -32768.
std::int16_t toField(int v) {
    constexpr int lo = std::numeric_limits<std::int16_t>::min();
    constexpr int hi = std::numeric_limits<std::int16_t>::max();
    return static_cast<std::int16_t>(v < lo ? lo : (v > hi ? hi : v));
}

struct ColourRow {
    Colour colour;
    // Pointer to the ControlPanel member holding this colour's step sliders, indexed by step
    // number in MapPenMovement.
    StepRow ControlPanel::*row;
    int divisor;
    std::int16_t VoiceState::*immediate;  // written with y div 50 at once, or null
};

const ColourRow kColourMap[] = {
    {colours::lightCyan, &ControlPanel::Slideramsp1, 50, &VoiceState::amsp},
    {colours::red, &ControlPanel::Sliderfm1, 50, &VoiceState::fmsp},
    {colours::yellow, &ControlPanel::Slideramsp21, 50, nullptr},
    {colours::grey, &ControlPanel::Slidertone, 200, &VoiceState::amsp2},
    {colours::lightBlue, &ControlPanel::Slidertl1, 720, nullptr},
    {colours::green, &ControlPanel::Sliderw21, 720, nullptr},
    {colours::lightMagenta, &ControlPanel::VScroll1, 50, nullptr},
    {colours::white, &ControlPanel::slider1, 200, nullptr},
};

}  // namespace

// Example: x = 240 gives 1.5, which rounds to 2; x = 400 gives 2.5, which also rounds to 2.
int ColumnValue(float x) { return static_cast<int>(roundHalfEven(bounded(static_cast<double>(x) / 160))); }

int HeightValue(float y, int divisor) {
    // Rounds first, then divides with C++ integer division: y = 3600 with divisor 720 gives 5, and
    // y = -60 with divisor 50 gives -1, not -2.
    const auto whole = static_cast<long long>(roundHalfEven(bounded(y)));
    return static_cast<int>(whole / divisor);
}

std::optional<ImmediateWrite> MapPenMovement(const PenState& pen, float x, float y, int stepno, ControlPanel& p) {
    // Nothing is written unless the pen is down.
    if (pen.drawing != -1) return std::nullopt;
    // The pen column is written before the colour lookup, so a colour with no row still moves
    // Sliderdraw.
    p.Sliderdraw.setValue(p.Sliderdraw.clamp(ColumnValue(x)));

    const ColourRow* row = nullptr;
    for (const auto& r : kColourMap)
        if (r.colour == pen.colour) row = &r;
    if (!row) return std::nullopt;

    // With option 0 of optraw selected the step comes from stepno, otherwise from the pen column
    // just written; a step outside 0..kSteps-1 writes no slider.
    int target = p.optraw.isSelected(0) ? stepno : p.Sliderdraw.value();
    if (target < 0 || target >= kSteps) return std::nullopt;
    Slider& slider = (p.*(row->row))[target];
    slider.setValue(slider.clamp(HeightValue(y, row->divisor)));
    if (!row->immediate) return std::nullopt;
    // The voice value always uses divisor 50, whatever the row's divisor: for grey at y = 1000 the
    // slider gets 5 but amsp2 gets 20.
    return ImmediateWrite{row->immediate, toField(HeightValue(y, 50))};
}

void MapPenMovement(const PenState& pen, float x, float y, int stepno, ControlPanel& p, VoiceState& v) {
    if (const auto write = MapPenMovement(pen, x, y, stepno, p)) v.*(write->field) = write->value;
}

}  // namespace ks

/*
 * Keeps what each scope and meter box last received, for widgets to read later: plotting and meter
 * calls fill per-box records, and clear() empties one box and advances the generation counter, so
 * a tick's four clears raise it by four.
 */
#include "sound/ScopeDisplay.h"

namespace ks {

Colour meterColour(int value) {
    if (value <= 75) return colours::green;
    if (value <= 95) return colours::yellow;
    return colours::red;
}

void ScopeDisplay::clear(DisplayBox box) {
    switch (box) {
        case DisplayBox::WPB1: scope1_.points = 0; break;
        case DisplayBox::Picture1: scope2_.points = 0; break;
        case DisplayBox::o1VU: meter1_.drawn = false; break;
        case DisplayBox::Picture2: meter2_.drawn = false; break;
    }
    ++generation_;
}

void ScopeDisplay::PlotScopePoint(int position, float sample, DisplayBox box) {
    Scope* s = box == DisplayBox::WPB1 ? &scope1_ : (box == DisplayBox::Picture1 ? &scope2_ : nullptr);
    // Only the two scope boxes take points, and positions outside 0 to kCyclePositions-1 are
    // dropped.
    if (!s || position < 0 || position >= kCyclePositions) return;
    s->y[position] = sample + 125.0f;
    if (position + 1 > s->points) s->points = position + 1;
}

void ScopeDisplay::DrawMeter(std::int16_t value, DisplayBox box) {
    Meter* m = box == DisplayBox::o1VU ? &meter1_ : (box == DisplayBox::Picture2 ? &meter2_ : nullptr);
    if (!m) return;
    m->drawn = true;
    m->value = value;
    m->colour = meterColour(value);
}

}  // namespace ks

/*
 * The constructor does not check the value against the range; `setValue` refuses out-of-range
 * values and notifies listeners only on a real change.
 */
#include "panel/Slider.h"

namespace ks {

Slider::Slider(int min, int max, int value, int smallChange, int largeChange, int tickEvery)
    : min_(min), max_(max), value_(value), smallChange_(smallChange), largeChange_(largeChange),
      tickEvery_(tickEvery) {}

bool Slider::setValue(int v) {
    if (!accepts(v)) return false;
    if (v == value_) return true;
    value_ = v;
    for (auto& l : listeners_) l(v);
    return true;
}

}  // namespace ks

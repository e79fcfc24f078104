#pragma once
#include <cmath>

namespace ks {

// Conversions from real to integer round to the nearest integer, halves to even.
inline double roundHalfEven(double v) { return std::nearbyint(v); }

}  // namespace ks

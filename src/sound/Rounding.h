#pragma once
#include <cmath>

namespace ks {

// Conversions from real to integer round to the nearest integer, halves to even.
// The same result as std::nearbyint in the default rounding mode, sign of zero
// included, without a library call: the waveform tick rounds four times a position.
inline double roundHalfEven(double v) {
    constexpr double kWhole = 4503599627370496.0;  // 2^52: from here on every double is whole
    if (!(std::fabs(v) < kWhole)) return v;          // whole already, infinite or NaN
    const double big = std::copysign(kWhole, v);
    return std::copysign((v + big) - big, v);
}

}  // namespace ks

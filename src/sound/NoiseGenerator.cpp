#include "sound/NoiseGenerator.h"

#include <cstring>

namespace ks {

double NoiseGenerator::advance() {
    // 24-bit linear congruential generator; the low 24 bits are the value.
    state_ = (state_ * 0x43FD43FDu + 0xC39EC3u) & 0xFFFFFFu;
    last_ = static_cast<double>(state_) / 16777216.0;
    hasLast_ = true;
    return last_;
}

double NoiseGenerator::next(double x) {
    if (x > 0) return advance();
    if (x < 0) {
        const float f = static_cast<float>(x);
        std::uint32_t bits = 0;
        std::memcpy(&bits, &f, sizeof bits);
        state_ = ((bits & 0xFFFFFFu) + (bits >> 24)) & 0xFFFFFFu;
        return advance();
    }
    // x == 0 (or NaN): the value returned last time.
    return hasLast_ ? last_ : advance();
}

}  // namespace ks

#pragma once
#include <cstdint>

namespace ks {

// The program's own uniform generator in [0, 1) behind the noise shape:
// x > 0 gives the next value, x = 0 repeats the last one, x < 0 restarts the
// sequence from a seed made of x and gives its first value.
class NoiseGenerator {
public:
    double next(double x);

private:
    double advance();
    std::uint32_t state_ = 0x50000u;
    double last_ = 0.0;
    bool hasLast_ = false;
};

}  // namespace ks

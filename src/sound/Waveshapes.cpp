/*
 * Computes the x-dependent trig factors and fills the shape table lazily: factors() serves built
 * columns, and this slow path builds a missing column for an in-range harmonic or computes a lone
 * entry outside it.
 */
#include "sound/Waveshapes.h"

#include <cmath>

namespace ks {

ShapeFactors ShapeFactors::at(double x) {
    ShapeFactors f;
    f.sinx = std::sin(x);
    f.cosx = std::cos(x);
    f.floorSin = std::floor(f.sinx);
    f.floorCos = std::floor(f.cosx);
    const double tanx = std::tan(x);
    f.sinTan = std::sin(tanx);
    f.sinCos = std::sin(f.cosx);
    f.tanSin = std::tan(f.sinx);
    f.cosSin = std::cos(f.sinx);
    f.sinFloor = std::sin(std::floor(x));
    f.tanCos = std::tan(f.cosx);
    return f;
}

const ShapeFactors& ShapeTable::slowFactors(int harmonic, int position) {
    if (harmonic < -kMaxHarmonic || harmonic > kMaxHarmonic || position < 0 || position >= kCyclePositions) {
        // Outside the table the result lands in scratch_, which the next such call overwrites.
        scratch_ = ShapeFactors::at(static_cast<double>(positionAngle(position)) * harmonic);
        return scratch_;
    }
    auto& column = columns_[harmonic + kMaxHarmonic];
    if (!column) {
        column = std::make_unique<Column>();
        for (int i = 0; i < kCyclePositions; ++i)
            (*column)[i] = ShapeFactors::at(static_cast<double>(positionAngle(i)) * harmonic);
    }
    return (*column)[position];
}

void ShapeTable::buildAll() {
    // Asking for position 0 of each harmonic from -24 to 24 builds all 49 columns.
    for (int harmonic = -kMaxHarmonic; harmonic <= kMaxHarmonic; ++harmonic) slowFactors(harmonic, 0);
}

}  // namespace ks

#include "sound/Waveshapes.h"

#include <cmath>

namespace ks {

float positionAngle(int i) { return static_cast<float>(i * 0.01745329251994); }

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

double shapeValue(int row, bool oscillator1, double A, const ShapeFactors& f, double noiseTan) {
    switch (row) {
        case 0: return A * f.sinx;
        case 1: return A * f.floorSin;
        case 2: return A * f.sinx * f.sinTan;
        case 3: return A * f.floorCos * f.sinx * f.sinCos * f.tanSin;
        case 4: return A * f.sinx * f.cosx * f.cosSin * f.sinTan * f.sinTan;
        case 5: return oscillator1 ? A * noiseTan : A * f.tanCos;
        case 6: return (f.floorSin / 2) * A + f.floorSin - f.sinFloor;
        case 7: return A * f.sinFloor;
        default: return 0.0;
    }
}

const ShapeFactors& ShapeTable::factors(int harmonic, int position) {
    if (harmonic < -kMaxHarmonic || harmonic > kMaxHarmonic || position < 0 || position >= kCyclePositions) {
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

}  // namespace ks

#pragma once
#include <array>
#include <memory>

namespace ks {

constexpr int kCyclePositions = 361;  // one 360-sample cycle and its closing position
constexpr int kCycleBytes = 360;      // what the buffers play
constexpr int kWaveshapes = 8;

// angle of position i in radians: i times a constant a hair below pi/180, single precision.
float positionAngle(int i);

// The x-dependent parts of the eight shapes, each computed once for a given x.
struct ShapeFactors {
    double sinx, cosx, floorSin, floorCos, sinTan, sinCos, tanSin, cosSin, sinFloor, tanCos;
    static ShapeFactors at(double x);
};

// Value of waveshape `row` with amplitude A, evaluated in double precision in the
// order the shape is written (A times the factors, left to right). `noiseTan` is
// tan r for the noise row of oscillator 1; oscillator 2's row 5 is tan(cos x).
double shapeValue(int row, bool oscillator1, double A, const ShapeFactors& f, double noiseTan);

// The factors depend only on the position and the whole harmonic, so they are
// kept per harmonic and computed the first time that harmonic is used.
class ShapeTable {
public:
    static constexpr int kMaxHarmonic = 24;
    const ShapeFactors& factors(int harmonic, int position);

private:
    using Column = std::array<ShapeFactors, kCyclePositions>;
    std::array<std::unique_ptr<Column>, 2 * kMaxHarmonic + 1> columns_;
    ShapeFactors scratch_{};
};

}  // namespace ks

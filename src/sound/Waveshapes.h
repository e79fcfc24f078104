#pragma once
#include <array>
#include <memory>

namespace ks {

constexpr int kCyclePositions = 361;  // one 360-sample cycle and its closing position
constexpr int kCycleBytes = 360;      // what the buffers play
constexpr int kWaveshapes = 8;

// angle of position i in radians: i times a constant a hair below pi/180, single precision.
inline float positionAngle(int i) { return static_cast<float>(i * 0.01745329251994); }

// The x-dependent parts of the eight shapes, each computed once for a given x.
struct ShapeFactors {
    double sinx, cosx, floorSin, floorCos, sinTan, sinCos, tanSin, cosSin, sinFloor, tanCos;
    static ShapeFactors at(double x);
};

// Value of waveshape `row` with amplitude A, evaluated in double precision in the
// order the shape is written (A times the factors, left to right). `noiseTan` is
// tan r for the noise row of oscillator 1; oscillator 2's row 5 is tan(cos x).
// Inline: the waveform tick calls it twice for each of its 361 positions.
inline double shapeValue(int row, bool oscillator1, double A, const ShapeFactors& f, double noiseTan) {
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

// The factors depend only on the position and the whole harmonic, so they are
// kept per harmonic and computed the first time that harmonic is used.
class ShapeTable {
public:
    static constexpr int kMaxHarmonic = 24;
    const ShapeFactors& factors(int harmonic, int position) {
        if (harmonic >= -kMaxHarmonic && harmonic <= kMaxHarmonic && position >= 0 && position < kCyclePositions) {
            if (const auto& column = columns_[harmonic + kMaxHarmonic]) return (*column)[position];
        }
        return slowFactors(harmonic, position);
    }
    // Builds every column now instead of on first use (about 1.4 MB): after this, factors()
    // never allocates.
    void buildAll();

private:
    const ShapeFactors& slowFactors(int harmonic, int position);  // builds a column, or computes outside the table
    using Column = std::array<ShapeFactors, kCyclePositions>;
    std::array<std::unique_ptr<Column>, 2 * kMaxHarmonic + 1> columns_;
    ShapeFactors scratch_{};
};

}  // namespace ks

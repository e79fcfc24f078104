#pragma once
#include <cstdint>

namespace ks {

// A 24-bit colour value: red + 256 * green + 65536 * blue (red in the low byte).
using Colour = std::uint32_t;

constexpr Colour rgb(int r, int g, int b) {
    return static_cast<Colour>(r) | (static_cast<Colour>(g) << 8) | (static_cast<Colour>(b) << 16);
}
constexpr int redOf(Colour c) { return static_cast<int>(c & 0xFF); }
constexpr int greenOf(Colour c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int blueOf(Colour c) { return static_cast<int>((c >> 16) & 0xFF); }

namespace colours {
constexpr Colour black = rgb(0, 0, 0);
constexpr Colour green = rgb(0, 255, 0);
constexpr Colour yellow = rgb(255, 255, 0);
constexpr Colour red = rgb(255, 0, 0);
constexpr Colour white = rgb(255, 255, 255);
constexpr Colour grey = rgb(128, 128, 128);
constexpr Colour lightBlue = rgb(0, 0, 255);
constexpr Colour lightCyan = rgb(0, 255, 255);
constexpr Colour lightMagenta = rgb(255, 0, 255);
constexpr Colour darkRed = rgb(128, 0, 0);
constexpr Colour scopeBackground = rgb(64, 0, 0);
}  // namespace colours

// Colours 8..15 of the classic 16-colour palette, the palette swatches in index order.
constexpr Colour kPalette[8] = {colours::grey,   colours::lightBlue,    colours::green,  colours::lightCyan,
                                colours::red,    colours::lightMagenta, colours::yellow, colours::white};

}  // namespace ks

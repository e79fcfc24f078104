#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace ks {

// A board's PNG as it may be handed to an image decoder: only the picture's own chunks
// (IHDR, PLTE, tRNS, the image data, IEND), checked before a single pixel is decoded.
// Text, colour profiles and every other chunk are dropped, the number of chunks is
// bounded, and the image data is inflated here first with a cap of exactly what the
// header's size needs, so a file costs no more to decode than its picture.
struct BoardPngCheck {
    enum class Verdict { Ok, NotPng, WrongSize, Damaged };
    Verdict verdict = Verdict::Damaged;
    int width = 0;        // as the header declares it, when there is a header
    int height = 0;
    std::string damage;   // with Damaged: what is wrong, in plain words ("its picture is cut short")
    std::string png;      // with Ok: the rebuilt PNG, one IDAT chunk

    bool ok() const { return verdict == Verdict::Ok; }
};

// Checks and strips `png`, a picture that must be `expectedWidth` x `expectedHeight` pixels.
BoardPngCheck checkBoardPng(std::string_view png, int expectedWidth, int expectedHeight);

// The number of bytes a PNG's image data inflates to, from its header's values; 0 for
// values a PNG cannot have and for sides beyond 2^24 pixels.
std::int64_t pngInflatedSize(std::uint32_t width, std::uint32_t height, int bitDepth, int colourType, int interlace);

// A black picture of `side` x `side` pixels as a PNG: one palette colour, one bit a pixel.
std::string blackPng(int side);

}  // namespace ks

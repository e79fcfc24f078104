/*
 * Checks a PNG meant as the board picture and rebuilds it from its pixel-bearing chunks only.
 * checkBoardPng walks the chunks after the signature and bounds each length by the bytes left. It
 * requires a single IHDR first and verifies the CRC of every chunk it reads. It checks the
 * header's fields and size, collects PLTE, an early tRNS and the concatenated IDAT data, and stops
 * at IEND. The image data is then inflated into a scratch buffer only to count its bytes against
 * what pngInflatedSize predicts. A picture that passes is written out anew as signature, IHDR,
 * optional PLTE and tRNS, one IDAT and IEND, and blackPng builds an all-black square picture with
 * the same chunk writer.
 */
#include "core/document/BoardPngCheck.h"

#include <optional>
#include <zlib.h>

#include "core/document/DocumentLimits.h"

namespace ks {
namespace {

constexpr std::string_view kSignature("\x89PNG\r\n\x1a\n", 8);
constexpr std::uint32_t kMaxChunkLength = 0x7FFFFFFFu;  // a PNG's own limit, for lengths and sides
constexpr std::uint32_t kMaxMeasuredSide = 1u << 24;     // far beyond any board, and no overflow below

// Example: bytes 00 00 00 0D read as 13.
std::uint32_t bigEndian(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return (std::uint32_t(u[0]) << 24) | (std::uint32_t(u[1]) << 16) | (std::uint32_t(u[2]) << 8) | std::uint32_t(u[3]);
}

void appendBigEndian(std::string& out, std::uint32_t v) {
    const char bytes[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    out.append(bytes, 4);
}

// zlib's CRC-32 from its initial value, over a chunk's type and data but not its length field, as
// PNG defines it.
std::uint32_t crcOf(const char* typeAndData, std::size_t size) {
    return std::uint32_t(crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(typeAndData), uInt(size)));
}

void appendChunk(std::string& out, const char* type, std::string_view data) {
    appendBigEndian(out, std::uint32_t(data.size()));
    const std::size_t typeAt = out.size();
    out.append(type, 4);
    out.append(data);
    // The CRC covers the bytes appended since typeAt, which are the type and then the data.
    appendBigEndian(out, crcOf(out.data() + typeAt, out.size() - typeAt));
}

int channelsOf(int colourType) {
    switch (colourType) {
        case 0: return 1;  // grey
        case 2: return 3;  // RGB
        case 3: return 1;  // palette index
        case 4: return 2;  // grey and alpha
        case 6: return 4;  // RGBA
        default: return 0;
    }
}

// An unknown colour type fails here, so pngInflatedSize, which checks this first, never multiplies
// by channelsOf's 0.
bool depthFits(int bitDepth, int colourType) {
    switch (colourType) {
        case 0: return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8 || bitDepth == 16;
        case 3: return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8;
        case 2: case 4: case 6: return bitDepth == 8 || bitDepth == 16;
        default: return false;
    }
}

// Inflates the image data without keeping it, to count its bytes: fails as soon as it
// would pass `cap`, so compressed zeros cost no more than the picture they claim to be.
enum class Inflated { Fits, TooMuch, TooLittle, Broken };
Inflated inflateCounting(std::string_view data, std::int64_t expected, std::int64_t cap) {
    z_stream z = {};
    if (inflateInit(&z) != Z_OK) return Inflated::Broken;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = uInt(data.size());
    unsigned char scratch[16384];
    int status = Z_OK;
    // Each call has 16384 bytes of output room. total_out is compared after every call, so
    // decoding stops at most one buffer past the cap.
    while (status == Z_OK) {
        z.next_out = scratch;
        z.avail_out = sizeof scratch;
        status = inflate(&z, Z_NO_FLUSH);
        if (std::int64_t(z.total_out) > cap) {
            inflateEnd(&z);
            return Inflated::TooMuch;
        }
    }
    const std::int64_t total = std::int64_t(z.total_out);
    inflateEnd(&z);
    // Z_BUF_ERROR: the data ended before the stream did; enough of it may still be there.
    if (status != Z_STREAM_END && status != Z_BUF_ERROR) return Inflated::Broken;
    // Between the expected size and the cap counts as Fits; below it, the picture's rows are
    // incomplete.
    return total < expected ? Inflated::TooLittle : Inflated::Fits;
}

}  // namespace

std::int64_t pngInflatedSize(std::uint32_t width, std::uint32_t height, int bitDepth, int colourType, int interlace) {
    // Any invalid combination gives 0.
    if (width == 0 || height == 0 || width > kMaxMeasuredSide || height > kMaxMeasuredSide ||
        !depthFits(bitDepth, colourType) || (interlace != 0 && interlace != 1))
        return 0;
    const std::int64_t bitsPerPixel = std::int64_t(channelsOf(colourType)) * bitDepth;
    // Each row is its filter byte and its pixels, rounded up to whole bytes.
    auto rows = [&](std::int64_t w, std::int64_t h) { return w == 0 || h == 0 ? 0 : h * (1 + (w * bitsPerPixel + 7) / 8); };
    if (interlace == 0) return rows(width, height);
    // Adam7: seven passes over sub-grids of the picture, each with rows of its own.
    struct Pass { int x0, y0, dx, dy; };
    constexpr Pass passes[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    std::int64_t total = 0;
    for (const Pass& p : passes) {
        // Pixels of the sub-grid in this pass, rounded up: width 5 gives 1 column in pass 2 (x0 4,
        // dx 8). A pass with no columns or rows adds no filter bytes.
        const std::int64_t w = width > std::uint32_t(p.x0) ? (std::int64_t(width) - p.x0 + p.dx - 1) / p.dx : 0;
        const std::int64_t h = height > std::uint32_t(p.y0) ? (std::int64_t(height) - p.y0 + p.dy - 1) / p.dy : 0;
        total += rows(w, h);
    }
    return total;
}

BoardPngCheck checkBoardPng(std::string_view png, int expectedWidth, int expectedHeight) {
    BoardPngCheck result;
    // Marks the result damaged with the given reason and returns a copy for the caller to return
    // at once.
    auto damaged = [&result](const char* what) {
        result.verdict = BoardPngCheck::Verdict::Damaged;
        result.damage = what;
        return result;
    };
    if (!png.starts_with(kSignature)) {
        result.verdict = BoardPngCheck::Verdict::NotPng;
        return result;
    }
    std::optional<std::string> header, palette, transparency;
    std::string imageData;
    std::int64_t inflatedSize = 0;
    bool ended = false;
    int chunks = 0;
    for (std::size_t at = kSignature.size(); !ended;) {
        // Every chunk needs at least 12 bytes: length, type and CRC.
        if (png.size() - at < 12) return damaged("its picture is cut short");
        const std::uint32_t length = bigEndian(png.data() + at);
        const char* type = png.data() + at + 4;
        // The comparison is done in 64 bits so adding the length cannot wrap.
        if (length > kMaxChunkLength || std::uint64_t(length) > std::uint64_t(png.size() - at - 12))
            return damaged("its picture is cut short");
        // Counted before ancillary chunks are skipped, so skipped chunks count toward the limit as
        // well.
        if (++chunks > kMaxBoardPngChunks) return damaged("its picture is made of too many parts");
        const std::string_view name(type, 4);
        const char* data = type + 4;
        // at moves past the chunk before any check, so a skipped chunk simply continues with the
        // next one.
        at += 12 + std::size_t(length);
        // Comes before the ancillary skip, so even an ancillary chunk before the header is
        // refused.
        if (!header && name != "IHDR") return damaged("its picture does not begin with its header");
        if (header && name == "IHDR") return damaged("its picture has two headers");
        // Every other chunk whose name begins in lower case is ancillary (text, colour profiles,
        // dates...): none of them changes a pixel, so they are skipped unread and unchecked.
        const bool picturePart = name == "IHDR" || name == "PLTE" || name == "tRNS" || name == "IDAT" || name == "IEND";
        if (!picturePart && name[0] >= 'a' && name[0] <= 'z') continue;
        // The stored CRC lies just past the data, inside the bounds checked above.
        if (crcOf(type, 4 + std::size_t(length)) != bigEndian(data + length))
            return damaged("its picture fails its checksum");
        if (name == "IHDR") {
            if (length != 13) return damaged("its picture's header is damaged");
            header.emplace(data, length);
            const std::uint32_t width = bigEndian(data), height = bigEndian(data + 4);
            const int bitDepth = static_cast<unsigned char>(data[8]), colourType = static_cast<unsigned char>(data[9]);
            const int compression = static_cast<unsigned char>(data[10]), filter = static_cast<unsigned char>(data[11]);
            const int interlace = static_cast<unsigned char>(data[12]);
            // Sides above 2^31-1 are refused, so the int casts below keep their value.
            if (width == 0 || height == 0 || width > kMaxChunkLength || height > kMaxChunkLength ||
                !depthFits(bitDepth, colourType) || compression != 0 || filter != 0 || interlace > 1)
                return damaged("its picture's header is damaged");
            result.width = int(width);
            result.height = int(height);
            // A wrong size returns with width and height filled in and no png.
            if (result.width != expectedWidth || result.height != expectedHeight) {
                result.verdict = BoardPngCheck::Verdict::WrongSize;
                return result;
            }
            inflatedSize = pngInflatedSize(width, height, bitDepth, colourType, interlace);
        } else if (name == "PLTE") {
            // At most one palette, of 1 to 256 three-byte entries, and only before the image data.
            if (palette || length == 0 || length % 3 != 0 || length > 3 * 256 || !imageData.empty())
                return damaged("its picture's palette is damaged");
            palette.emplace(data, length);
        } else if (name == "tRNS") {
            // After the image data it comes too late to mean anything, as decoders agree: ignored.
            if (imageData.empty()) transparency.emplace(data, length);
        } else if (name == "IDAT") {
            // The deflate stream may be split over several IDAT chunks, so their data is joined in
            // order.
            imageData.append(data, length);
        } else if (name == "IEND") {
            ended = true;
        } else {
            // Any other chunk here has an upper-case first letter, so it is critical and cannot be
            // ignored.
            return damaged("its picture has a part this program cannot read");
        }
    }
    // IEND was reached without any image data.
    if (imageData.empty()) return damaged("its picture has no image data");
    switch (inflateCounting(imageData, inflatedSize, inflatedSize + kBoardPngInflateSlack)) {
        case Inflated::Fits: break;
        case Inflated::TooMuch: return damaged("its picture's data is larger than its size allows");
        case Inflated::TooLittle: return damaged("its picture's data ends too early");
        case Inflated::Broken: return damaged("its picture's compressed data is damaged");
    }
    result.png.reserve(kSignature.size() + imageData.size() + (palette ? palette->size() : 0) +
                       (transparency ? transparency->size() : 0) + 64);
    // Ancillary chunks are dropped, the IDATs are merged into one, and every CRC is worked out
    // anew.
    result.png.append(kSignature);
    appendChunk(result.png, "IHDR", *header);
    if (palette) appendChunk(result.png, "PLTE", *palette);
    if (transparency) appendChunk(result.png, "tRNS", *transparency);
    appendChunk(result.png, "IDAT", imageData);
    appendChunk(result.png, "IEND", {});
    result.verdict = BoardPngCheck::Verdict::Ok;
    return result;
}

// Example: side 8 gives rows of 1 + 1 = 2 bytes, 16 zero bytes, compressed at the highest level.
std::string blackPng(int side) {
    std::string header;
    appendBigEndian(header, std::uint32_t(side));
    appendBigEndian(header, std::uint32_t(side));
    header += {char(1), char(3), char(0), char(0), char(0)};  // 1 bit a pixel, palette, deflate, no interlace
    // Every row is its filter byte (none) and its pixels, all index 0: nothing but zeros.
    const auto rowBytes = pngInflatedSize(std::uint32_t(side), std::uint32_t(side), 1, 3, 0);
    const std::string rows(std::size_t(rowBytes), '\0');
    uLongf size = compressBound(uLong(rows.size()));
    std::string imageData(size, '\0');
    compress2(reinterpret_cast<Bytef*>(imageData.data()), &size, reinterpret_cast<const Bytef*>(rows.data()),
              uLong(rows.size()), Z_BEST_COMPRESSION);
    // compress2 sets size to the compressed length, and the buffer is cut to it.
    imageData.resize(size);
    std::string png(kSignature);
    appendChunk(png, "IHDR", header);
    // A single palette entry, index 0, of three zero bytes: black.
    appendChunk(png, "PLTE", std::string_view("\0\0\0", 3));
    appendChunk(png, "IDAT", imageData);
    appendChunk(png, "IEND", {});
    return png;
}

}  // namespace ks

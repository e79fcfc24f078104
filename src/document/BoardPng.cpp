#include "document/BoardPng.h"

#include <zlib.h>

#include "document/DocumentLimits.h"

namespace ks {
namespace {

constexpr char kSignature[] = "\x89PNG\r\n\x1a\n";
constexpr qsizetype kSignatureSize = 8;
constexpr quint32 kMaxChunkLength = 0x7FFFFFFFu;  // a PNG's own limit, for lengths and sides
constexpr quint32 kMaxMeasuredSide = 1u << 24;     // far beyond any board, and no overflow below

quint32 bigEndian(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return (quint32(u[0]) << 24) | (quint32(u[1]) << 16) | (quint32(u[2]) << 8) | quint32(u[3]);
}

void appendBigEndian(QByteArray& out, quint32 v) {
    const char bytes[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    out.append(bytes, 4);
}

quint32 crcOf(const char* typeAndData, qsizetype size) {
    return quint32(crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(typeAndData), uInt(size)));
}

void appendChunk(QByteArray& out, const char* type, const QByteArray& data) {
    appendBigEndian(out, quint32(data.size()));
    const qsizetype typeAt = out.size();
    out.append(type, 4);
    out.append(data);
    appendBigEndian(out, crcOf(out.constData() + typeAt, out.size() - typeAt));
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
Inflated inflateCounting(const QByteArray& data, qint64 expected, qint64 cap) {
    z_stream z = {};
    if (inflateInit(&z) != Z_OK) return Inflated::Broken;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    z.avail_in = uInt(data.size());
    unsigned char scratch[16384];
    int status = Z_OK;
    while (status == Z_OK) {
        z.next_out = scratch;
        z.avail_out = sizeof scratch;
        status = inflate(&z, Z_NO_FLUSH);
        if (qint64(z.total_out) > cap) {
            inflateEnd(&z);
            return Inflated::TooMuch;
        }
    }
    const qint64 total = qint64(z.total_out);
    inflateEnd(&z);
    // Z_BUF_ERROR: the data ended before the stream did; enough of it may still be there.
    if (status != Z_STREAM_END && status != Z_BUF_ERROR) return Inflated::Broken;
    return total < expected ? Inflated::TooLittle : Inflated::Fits;
}

}  // namespace

qint64 pngInflatedSize(quint32 width, quint32 height, int bitDepth, int colourType, int interlace) {
    if (width == 0 || height == 0 || width > kMaxMeasuredSide || height > kMaxMeasuredSide ||
        !depthFits(bitDepth, colourType) || (interlace != 0 && interlace != 1))
        return 0;
    const qint64 bitsPerPixel = qint64(channelsOf(colourType)) * bitDepth;
    // Each row is its filter byte and its pixels, rounded up to whole bytes.
    auto rows = [&](qint64 w, qint64 h) { return w == 0 || h == 0 ? 0 : h * (1 + (w * bitsPerPixel + 7) / 8); };
    if (interlace == 0) return rows(width, height);
    // Adam7: seven passes over sub-grids of the picture, each with rows of its own.
    struct Pass { int x0, y0, dx, dy; };
    constexpr Pass passes[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    qint64 total = 0;
    for (const Pass& p : passes) {
        const qint64 w = width > quint32(p.x0) ? (qint64(width) - p.x0 + p.dx - 1) / p.dx : 0;
        const qint64 h = height > quint32(p.y0) ? (qint64(height) - p.y0 + p.dy - 1) / p.dy : 0;
        total += rows(w, h);
    }
    return total;
}

PicturePng picturePngOnly(const QByteArray& png, QSize expected) {
    PicturePng result;
    auto damaged = [&result](const char* what) {
        result.verdict = PicturePng::Verdict::Damaged;
        result.damage = QString::fromUtf8(what);
        return result;
    };
    if (png.size() < kSignatureSize || !png.startsWith(QByteArray::fromRawData(kSignature, kSignatureSize))) {
        result.verdict = PicturePng::Verdict::NotPng;
        return result;
    }
    QByteArray header, palette, transparency, imageData;
    qint64 inflatedSize = 0;
    bool ended = false;
    int chunks = 0;
    for (qsizetype at = kSignatureSize; !ended;) {
        if (png.size() - at < 12) return damaged("its picture is cut short");
        const quint32 length = bigEndian(png.constData() + at);
        const char* type = png.constData() + at + 4;
        if (length > kMaxChunkLength || qint64(length) > qint64(png.size() - at - 12))
            return damaged("its picture is cut short");
        if (++chunks > kMaxBoardPngChunks) return damaged("its picture is made of too many parts");
        const QByteArray name = QByteArray::fromRawData(type, 4);
        const char* data = type + 4;
        at += 12 + qsizetype(length);
        if (header.isNull() && name != "IHDR") return damaged("its picture does not begin with its header");
        if (!header.isNull() && name == "IHDR") return damaged("its picture has two headers");
        // Every other chunk whose name begins in lower case is ancillary (text, colour profiles,
        // dates...): none of them changes a pixel, so they are skipped unread and unchecked.
        const bool picturePart = name == "IHDR" || name == "PLTE" || name == "tRNS" || name == "IDAT" || name == "IEND";
        if (!picturePart && name[0] >= 'a' && name[0] <= 'z') continue;
        if (crcOf(type, 4 + qsizetype(length)) != bigEndian(data + length))
            return damaged("its picture fails its checksum");
        if (name == "IHDR") {
            if (length != 13) return damaged("its picture's header is damaged");
            header = QByteArray(data, length);
            const quint32 width = bigEndian(data), height = bigEndian(data + 4);
            const int bitDepth = uchar(data[8]), colourType = uchar(data[9]);
            const int compression = uchar(data[10]), filter = uchar(data[11]), interlace = uchar(data[12]);
            if (width == 0 || height == 0 || width > kMaxChunkLength || height > kMaxChunkLength ||
                !depthFits(bitDepth, colourType) || compression != 0 || filter != 0 || interlace > 1)
                return damaged("its picture's header is damaged");
            result.size = QSize(int(width), int(height));
            if (result.size != expected) {
                result.verdict = PicturePng::Verdict::WrongSize;
                return result;
            }
            inflatedSize = pngInflatedSize(width, height, bitDepth, colourType, interlace);
        } else if (name == "PLTE") {
            if (!palette.isNull() || length == 0 || length % 3 != 0 || length > 3 * 256 || !imageData.isEmpty())
                return damaged("its picture's palette is damaged");
            palette = QByteArray(data, length);
        } else if (name == "tRNS") {
            // After the image data it comes too late to mean anything, as decoders agree: ignored.
            if (imageData.isEmpty()) transparency = QByteArray(data, length);
        } else if (name == "IDAT") {
            imageData.append(data, length);
        } else if (name == "IEND") {
            ended = true;
        } else {
            return damaged("its picture has a part this program cannot read");
        }
    }
    if (imageData.isEmpty()) return damaged("its picture has no image data");
    switch (inflateCounting(imageData, inflatedSize, inflatedSize + kBoardPngInflateSlack)) {
        case Inflated::Fits: break;
        case Inflated::TooMuch: return damaged("its picture's data is larger than its size allows");
        case Inflated::TooLittle: return damaged("its picture's data ends too early");
        case Inflated::Broken: return damaged("its picture's compressed data is damaged");
    }
    result.png.reserve(kSignatureSize + imageData.size() + palette.size() + transparency.size() + 64);
    result.png.append(kSignature, kSignatureSize);
    appendChunk(result.png, "IHDR", header);
    if (!palette.isNull()) appendChunk(result.png, "PLTE", palette);
    if (!transparency.isNull()) appendChunk(result.png, "tRNS", transparency);
    appendChunk(result.png, "IDAT", imageData);
    appendChunk(result.png, "IEND", {});
    result.verdict = PicturePng::Verdict::Ok;
    return result;
}

}  // namespace ks

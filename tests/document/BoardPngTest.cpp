// A board's picture: only its pixels are read. Everything else a PNG may carry is dropped
// and never written again, and the image data is measured against the header before the
// decoder sees it: exactly, for every kind of PNG.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QColorSpace>
#include <QImageWriter>
#include <QSet>

#include "DocumentSamples.h"
#include "HostileDocuments.h"
#include "document/BoardPng.h"
#include "document/DocumentLimits.h"

using namespace ks;

namespace {

// Uses Qt's PNG writer, so any colour space, text or resolution the image carries is written into
// the bytes.
QByteArray pngOf(const QImage& image) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "png").write(image);
    return png;
}

// The picture's pixels in rows of RGB, 8 bits each.
QByteArray rgbOf(const QImage& image, int x, int y) {
    // pixel() returns ARGB, and alpha is dropped here to match colour type 2, plain RGB, in the
    // header built below.
    const QRgb c = image.pixel(x, y);
    const char rgb[3] = {char(qRed(c)), char(qGreen(c)), char(qBlue(c))};
    return QByteArray(rgb, 3);
}

// An interlaced RGB PNG of `image`, built pass by pass from its pixels: no encoder here
// writes one.
QByteArray interlacedPngOf(const QImage& image, qint64* inflatedBytes) {
    // The seven Adam7 passes: each starts at (x0,y0) and takes every dx-th pixel of every dy-th
    // row.
    struct Pass { int x0, y0, dx, dy; };
    constexpr Pass passes[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    QByteArray raw;
    for (const Pass& p : passes)
        for (int y = p.y0; y < image.height(); y += p.dy) {
            QByteArray row;
            for (int x = p.x0; x < image.width(); x += p.dx) row += rgbOf(image, x, y);
            // A row gets no bytes when the picture is no wider than the pass's x0; at width 1, the
            // passes starting at x 4, 2 and 1 have none, and then no filter byte is written
            // either.
            if (!row.isEmpty()) raw += char(0) + row;  // filter type none
        }
    *inflatedBytes = raw.size();
    return test::kPngSignature + test::pngHeader(quint32(image.width()), quint32(image.height()), 8, 2, 1) +
           test::pngChunk("IDAT", test::zlibOf(raw)) + test::pngChunk("IEND", {});
}

}  // namespace

TEST(BoardPng, EverythingBesideThePixelsIsDroppedAndNeverWrittenAgain) {
    const Document sample = test::sampleDocument(1.0);
    const QByteArray png = test::boardPng(sample);
    QImage profiled = sample.board;
    profiled.setColorSpace(QColorSpace::DisplayP3);
    profiled.setText("Author", "someone");
    profiled.setDotsPerMeterX(5000);
    const QByteArray profiledPng = pngOf(profiled);
    struct Case {
        const char* what;
        QByteArray png;
    };
    const Case cases[] = {
        {"64 compressed texts of 64 MiB each", test::withChunksAfterHeader(png, [] {
             QByteArray bombs;
             // 64 copies of this chunk follow the header, each, as the case's name gives, of 64
             // MiB once inflated, 4 GiB in all.
             const QByteArray one = test::zTxtBomb(64);
             for (int i = 0; i < 64; ++i) bombs += one;
             return bombs;
         }())},
        {"plain and international text", test::withChunksAfterHeader(png, test::pngChunk("tEXt", QByteArray("Title\0tune", 10)) +
                                                                             test::pngChunk("iTXt", QByteArray("Title\0\0\0en\0\0tune", 16)))},
        {"a colour profile, a text and a resolution from the encoder", profiledPng},
        {"exif data and a chunk no one knows", test::withChunksAfterHeader(png, test::pngChunk("eXIf", "MM\0*garbage") +
                                                                                   test::pngChunk("zzZz", QByteArray(5000, 'z')))},
        {"transparency after the image data, too late to count",
         png.chopped(12) + test::pngChunk("tRNS", QByteArray(8, '\0')) + test::pngChunk("IEND", {})},
        {"an ancillary chunk with a wrong checksum", test::withChunksAfterHeader(png, [] {
             QByteArray c = test::pngChunk("tIME", QByteArray(7, '\1'));
             // Flipping the lowest bit of the last byte breaks the checksum that ends the chunk;
             // the document must still read.
             c[c.size() - 1] = char(c[c.size() - 1] ^ 1);
             return c;
         }())},
    };
    // Every case must give back the sample's pixels and nothing more: no text keys, no colour
    // space, Qt's default resolution, and written again the same chunks and bytes as the plain
    // board.
    for (const Case& c : cases) {
        const DocumentReadResult read = decodeDocument(test::documentWithPng(sample, c.png));
        ASSERT_TRUE(read.ok()) << c.what << ": " << read.reason.toStdString();
        EXPECT_EQ(read.document->board, sample.board) << c.what;
        EXPECT_TRUE(read.document->board.textKeys().isEmpty()) << c.what;
        EXPECT_FALSE(read.document->board.colorSpace().isValid()) << c.what;
        EXPECT_EQ(read.document->board.dotsPerMeterX(), QImage(1, 1, QImage::Format_RGB32).dotsPerMeterX()) << c.what;
        // Written again, the picture is byte for byte what the board alone gives.
        EXPECT_EQ(test::pngChunkTypes(test::boardPng(*read.document)), test::pngChunkTypes(png)) << c.what;
        EXPECT_EQ(test::boardPng(*read.document), png) << c.what;
    }
}

TEST(BoardPng, InflatedSizeIsExactlyWhatEncodersWrite) {
    // Every layout the decoder reads, as the image writer writes it, against the bytes its image
    // data really inflates to; odd sizes so that rows end inside a byte.
    QImage rgb(37, 11, QImage::Format_RGB32);
    // Width 37 makes rows end inside a byte at 1 bit per pixel: 37 bits is 4 bytes and 5 bits.
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x) rgb.setPixel(x, y, qRgb(x * 7, y * 23, (x ^ y) * 5));
    const QImage layouts[] = {
        rgb.convertToFormat(QImage::Format_Mono),           rgb.convertToFormat(QImage::Format_Indexed8),
        rgb.convertToFormat(QImage::Format_Grayscale8),     rgb.convertToFormat(QImage::Format_Grayscale16),
        rgb,                                                rgb.convertToFormat(QImage::Format_ARGB32),
        rgb.convertToFormat(QImage::Format_RGBA64),         rgb.convertToFormat(QImage::Format_RGB888),
    };
    QSet<QByteArray> seen;
    for (const QImage& image : layouts) {
        const QByteArray png = pngOf(image);
        // IHDR follows the 8-byte signature, the chunk's 4-byte length and its 4-byte type, so
        // width is at byte 16, height at 20, and depth, colour type and interlace at 24, 25 and
        // 26.
        const quint32 width = test::bigEndian32(png, 16), height = test::bigEndian32(png, 20);
        const int depth = png[24], colourType = png[25], interlace = png[26];
        // Depth and colour type together, so the set counts the distinct layouts the writer really
        // produced.
        seen.insert(png.mid(24, 2));
        EXPECT_EQ(pngInflatedSize(width, height, depth, colourType, interlace),
                  test::inflated(test::imageDataOf(png)).size())
            << "format " << image.format() << ": depth " << depth << ", colour type " << colourType;
    }
    EXPECT_GE(seen.size(), 5) << "the layouts cover most depths and colour types";

    // Interlaced: seven passes, each with its own rows, read back to the same pixels.
    for (const QSize size : {QSize(333, 333), QSize(1, 1), QSize(3, 9), QSize(666, 666)}) {
        // Sides below 8 leave some passes empty, and 666 is the board at twice the pixels.
        const QImage picture = rgb.scaled(size);
        qint64 inflatedBytes = 0;
        const QByteArray png = interlacedPngOf(picture, &inflatedBytes);
        EXPECT_EQ(pngInflatedSize(quint32(size.width()), quint32(size.height()), 8, 2, 1), inflatedBytes) << size.width();
        // The checked PNG must decode to the same pixels as the source, so the interlaced data
        // passes through whole.
        const PicturePng checked = picturePngOnly(png, size);
        ASSERT_TRUE(checked.ok()) << size.width() << ": " << checked.damage.toStdString();
        EXPECT_EQ(QImage::fromData(checked.png, "png").convertToFormat(QImage::Format_RGB32),
                  picture.convertToFormat(QImage::Format_RGB32)) << size.width();
    }
}

TEST(BoardPng, ImpossibleHeadersMeasureNothing) {
    // Each header is outside what PNG allows or too large to count, and the measured size must be
    // 0.
    struct Case { const char* what; quint32 width, height; int depth, colourType, interlace; };
    const Case cases[] = {
        {"no width", 0, 10, 8, 2, 0},
        {"no height", 10, 0, 8, 2, 0},
        {"RGB of 4 bits", 10, 10, 4, 2, 0},
        {"palette of 16 bits", 10, 10, 16, 3, 0},
        {"colour type 5", 10, 10, 8, 5, 0},
        {"interlace method 2", 10, 10, 8, 2, 2},
        {"wider than measured", 0x7FFFFFFF, 0x7FFFFFFF, 16, 6, 1},
    };
    // The last case is about 2^31 by 2^31 pixels at 8 bytes each for 16-bit RGBA, near 2^65 bytes,
    // beyond a 64-bit count.
    for (const Case& c : cases)
        EXPECT_EQ(pngInflatedSize(c.width, c.height, c.depth, c.colourType, c.interlace), 0) << c.what;
}

TEST(BoardPng, PictureOfTheBoardsSizeIsAcceptedAtEveryPixelRatio) {
    // The lowest, a middle and the highest allowed ratio, each with a picture exactly the board's
    // side.
    for (double ratio : {kMinBoardPixelRatio, 1.5, kMaxBoardPixelRatio}) {
        const int side = boardPixelSize(ratio);
        QImage noise(side, side, QImage::Format_RGB32);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) noise.setPixel(x, y, qRgb((x * 131 + y * 7) & 255, (x * y) & 255, (y * 17) & 255));
        const PicturePng checked = picturePngOnly(pngOf(noise), QSize(side, side));
        ASSERT_TRUE(checked.ok()) << ratio << ": " << checked.damage.toStdString();
        // Only the three critical chunks remain, and a width one pixel short is refused as
        // WrongSize.
        EXPECT_EQ(test::pngChunkTypes(checked.png), (QList<QByteArray>{"IHDR", "IDAT", "IEND"})) << ratio;
        EXPECT_EQ(picturePngOnly(pngOf(noise), QSize(side - 1, side)).verdict, PicturePng::Verdict::WrongSize) << ratio;
    }
}

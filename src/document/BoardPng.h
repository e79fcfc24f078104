#pragma once
#include <QByteArray>
#include <QSize>
#include <QString>

namespace ks {

// A board's PNG as it may be handed to the image decoder: only the picture's own chunks
// (IHDR, PLTE, tRNS, the image data, IEND), checked before a single pixel is decoded.
// Text, colour profiles and every other chunk are dropped, the number of chunks is
// bounded, and the image data is inflated here first with a cap of exactly what the
// header's size needs, so a file costs no more to decode than its picture.
struct PicturePng {
    enum class Verdict { Ok, NotPng, WrongSize, Damaged };
    Verdict verdict = Verdict::Damaged;
    QSize size;        // as the header declares it, when there is a header
    QString damage;    // with Damaged: what is wrong, in plain words ("its picture is cut short")
    QByteArray png;    // with Ok: the rebuilt PNG, one IDAT chunk

    bool ok() const { return verdict == Verdict::Ok; }
};

// Checks and strips `png`, a picture that must be `expected` pixels in size.
PicturePng picturePngOnly(const QByteArray& png, QSize expected);

// The number of bytes a PNG's image data inflates to, from its header's values; 0 for
// values a PNG cannot have and for sides beyond 2^24 pixels.
qint64 pngInflatedSize(quint32 width, quint32 height, int bitDepth, int colourType, int interlace);

}  // namespace ks

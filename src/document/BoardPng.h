#pragma once
#include <QByteArray>
#include <QSize>
#include <QString>

#include "core/document/BoardPngCheck.h"

namespace ks {

// The core's check of a board's PNG (core/document/BoardPngCheck.h) in Qt's types: only the
// picture's own chunks, checked before a single pixel is decoded, the image data inflated
// first with a cap of exactly what the header's size needs.
struct PicturePng {
    using Verdict = BoardPngCheck::Verdict;
    Verdict verdict = Verdict::Damaged;
    QSize size;        // as the header declares it, when there is a header
    QString damage;    // with Damaged: what is wrong, in plain words ("its picture is cut short")
    QByteArray png;    // with Ok: the rebuilt PNG, one IDAT chunk

    bool ok() const { return verdict == Verdict::Ok; }
};

// Checks and strips `png`, a picture that must be `expected` pixels in size.
PicturePng picturePngOnly(const QByteArray& png, QSize expected);

}  // namespace ks

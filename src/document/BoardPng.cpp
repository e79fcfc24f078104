/*
 * Gives Qt callers the core's PNG check: the bytes are viewed without copying, then the verdict,
 * size, damage text and rebuilt PNG are copied into Qt types.
 */
#include "document/BoardPng.h"

namespace ks {

PicturePng picturePngOnly(const QByteArray& png, QSize expected) {
    const BoardPngCheck checked =
        checkBoardPng(std::string_view(png.constData(), std::size_t(png.size())), expected.width(), expected.height());
    PicturePng result;
    result.verdict = checked.verdict;
    // Without a positive width the size stays a default, invalid QSize.
    if (checked.width > 0) result.size = QSize(checked.width, checked.height);
    result.damage = QString::fromStdString(checked.damage);
    result.png = QByteArray(checked.png.data(), qsizetype(checked.png.size()));
    return result;
}

}  // namespace ks

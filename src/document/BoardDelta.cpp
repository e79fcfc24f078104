#include "document/BoardDelta.h"

#include <QPainter>
#include <cstring>

namespace ks {

QRect differingRect(const QImage& a, const QImage& b) {
    if (a.cacheKey() == b.cacheKey()) return {};
    const int h = a.height(), w = a.width();
    const qsizetype rowBytes = qsizetype(w) * 4;
    auto rowDiffers = [&](int y) { return std::memcmp(a.constScanLine(y), b.constScanLine(y), rowBytes) != 0; };
    int top = 0;
    while (top < h && !rowDiffers(top)) ++top;
    if (top == h) return {};
    int bottom = h - 1;
    while (bottom > top && !rowDiffers(bottom)) --bottom;
    int left = w, right = -1;
    for (int y = top; y <= bottom; ++y) {
        const auto* pa = reinterpret_cast<const quint32*>(a.constScanLine(y));
        const auto* pb = reinterpret_cast<const quint32*>(b.constScanLine(y));
        int x = 0;
        while (x < left && pa[x] == pb[x]) ++x;
        left = std::min(left, x);
        int xr = w - 1;
        while (xr > right && pa[xr] == pb[xr]) --xr;
        right = std::max(right, xr);
    }
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

namespace {

QByteArray compressedRect(const QImage& image, const QRect& rect) {
    const qsizetype rowBytes = qsizetype(rect.width()) * 4;
    QByteArray raw(rowBytes * rect.height(), Qt::Uninitialized);
    for (int y = 0; y < rect.height(); ++y)
        std::memcpy(raw.data() + rowBytes * y, image.constScanLine(rect.top() + y) + qsizetype(rect.left()) * 4, rowBytes);
    return qCompress(raw, 1);  // the fastest level: long runs of black compress well anyway
}

}  // namespace

BoardDelta::BoardDelta(const QImage& before, const QImage& after) {
    if (before.size() != after.size() || before.devicePixelRatio() != after.devicePixelRatio() ||
        before.format() != after.format() || before.format() != QImage::Format_RGB32) {
        whole_ = true;
        wholeBefore_ = before;
        wholeAfter_ = after;
        return;
    }
    rect_ = differingRect(before, after);
    if (rect_.isEmpty()) return;
    before_ = compressedRect(before, rect_);
    after_ = compressedRect(after, rect_);
}

QImage BoardDelta::paste(const QImage& current, const QByteArray& part, const QImage& whole) const {
    if (whole_) return whole;
    const QByteArray raw = qUncompress(part);
    const qsizetype rowBytes = qsizetype(rect_.width()) * 4;
    if (rect_.isEmpty() || !current.rect().contains(rect_) || current.format() != QImage::Format_RGB32 ||
        raw.size() != rowBytes * rect_.height())
        return current;
    QImage result = current.copy();
    result.setDevicePixelRatio(current.devicePixelRatio());
    for (int y = 0; y < rect_.height(); ++y)
        std::memcpy(result.scanLine(rect_.top() + y) + qsizetype(rect_.left()) * 4, raw.constData() + rowBytes * y,
                    rowBytes);
    return result;
}

}  // namespace ks

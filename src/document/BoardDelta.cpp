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

BoardDelta::BoardDelta(const QImage& before, const QImage& after) {
    if (before.size() != after.size() || before.devicePixelRatio() != after.devicePixelRatio() ||
        before.format() != after.format() || before.format() != QImage::Format_RGB32) {
        whole_ = true;
        before_ = before;
        after_ = after;
        return;
    }
    rect_ = differingRect(before, after);
    if (rect_.isEmpty()) return;
    before_ = before.copy(rect_);
    after_ = after.copy(rect_);
}

QImage BoardDelta::paste(const QImage& current, const QImage& part) const {
    if (whole_) return part;
    if (rect_.isEmpty()) return current;
    QImage result = current.copy();
    result.setDevicePixelRatio(current.devicePixelRatio());
    for (int y = 0; y < part.height(); ++y)
        std::memcpy(result.scanLine(rect_.top() + y) + qsizetype(rect_.left()) * 4, part.constScanLine(y),
                    qsizetype(part.width()) * 4);
    return result;
}

}  // namespace ks

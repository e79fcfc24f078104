/*
 * Records the change between two board images as the smallest rectangle that differs, with its
 * before and after pixels deflated by zlib. paste can then restore either side into a current
 * image. Images that differ in size, format or pixel ratio, or that are not RGB32, are kept whole
 * instead.
 */
#include "document/BoardDelta.h"

#include <QPainter>
#include <cstring>
#include <vector>
#include <zlib.h>

namespace ks {

QRect differingRect(const QImage& a, const QImage& b) {
    // Equal cache keys mean the same shared pixel data, so nothing can differ.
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
    // Both corner points are inclusive, so a single differing pixel gives a 1 × 1 rectangle.
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

namespace {

// The rectangle's pixels, deflated. Both working buffers are kept from call to call and only
// the result is allocated, at its exact size: a long history of strokes then leaves no
// scattered large blocks behind in the heap. History steps are made on the user-interface
// thread only.
QByteArray compressedRect(const QImage& image, const QRect& rect) {
    static std::vector<unsigned char> raw, packed;
    const std::size_t rowBytes = std::size_t(rect.width()) * 4;
    raw.resize(rowBytes * std::size_t(rect.height()));
    for (int y = 0; y < rect.height(); ++y)
        std::memcpy(raw.data() + rowBytes * std::size_t(y), image.constScanLine(rect.top() + y) + rect.left() * 4, rowBytes);
    uLongf size = compressBound(uLong(raw.size()));
    packed.resize(size);
    // On a failure, an empty array is stored for that side.
    if (compress2(packed.data(), &size, raw.data(), uLong(raw.size()), Z_BEST_SPEED) != Z_OK) return {};
    return QByteArray(reinterpret_cast<const char*>(packed.data()), qsizetype(size));
}

bool uncompressInto(const QByteArray& packed, std::vector<unsigned char>& raw) {
    uLongf size = uLongf(raw.size());
    // Success needs both a zlib OK and exactly the rectangle's byte count, so data of any other
    // size is refused.
    return uncompress(raw.data(), &size, reinterpret_cast<const Bytef*>(packed.constData()), uLong(packed.size())) == Z_OK &&
           size == raw.size();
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
    // An empty rectangle, a rectangle outside the current image, or a current image in another
    // format gives back the current image unchanged.
    if (rect_.isEmpty() || !current.rect().contains(rect_) || current.format() != QImage::Format_RGB32) return current;
    const std::size_t rowBytes = std::size_t(rect_.width()) * 4;
    std::vector<unsigned char> raw(rowBytes * std::size_t(rect_.height()));
    if (!uncompressInto(part, raw)) return current;
    // copy() gives the result its own pixels, so writing its rows leaves the caller's image
    // untouched.
    QImage result = current.copy();
    result.setDevicePixelRatio(current.devicePixelRatio());
    for (int y = 0; y < rect_.height(); ++y)
        std::memcpy(result.scanLine(rect_.top() + y) + qsizetype(rect_.left()) * 4, raw.data() + rowBytes * std::size_t(y),
                    rowBytes);
    return result;
}

}  // namespace ks

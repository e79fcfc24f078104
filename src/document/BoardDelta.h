#pragma once
#include <QByteArray>
#include <QImage>
#include <QRect>
#include <cstddef>

namespace ks {

// The part of the board that one change touched, before and after: a stroke keeps
// only the rectangle it drew in, compressed (a drawing is mostly black), so a long
// history of strokes and clearings stays small.
class BoardDelta {
public:
    BoardDelta() = default;
    BoardDelta(const QImage& before, const QImage& after);

    bool isEmpty() const { return !whole_ && rect_.isEmpty(); }
    // The board with the change taken back (or made again) on top of `current`.
    QImage undoneOn(const QImage& current) const { return paste(current, before_, wholeBefore_); }
    QImage redoneOn(const QImage& current) const { return paste(current, after_, wholeAfter_); }
    QRect rect() const { return rect_; }
    // What the rectangle's two pictures take in memory.
    std::size_t compressedBytes() const { return std::size_t(before_.size() + after_.size()); }
    // All it holds in memory: the compressed rectangle or the two whole pictures.
    std::size_t heldBytes() const {
        return compressedBytes() + std::size_t(wholeBefore_.sizeInBytes() + wholeAfter_.sizeInBytes());
    }

private:
    QImage paste(const QImage& current, const QByteArray& part, const QImage& whole) const;
    bool whole_ = false;  // size or pixel ratio changed: both pictures kept whole
    QRect rect_;
    QByteArray before_, after_;  // the rectangle's pixels, compressed
    QImage wholeBefore_, wholeAfter_;
};

// The smallest rectangle outside which two pictures of the same size agree.
QRect differingRect(const QImage& a, const QImage& b);

}  // namespace ks

#pragma once
#include <QImage>
#include <QRect>

namespace ks {

// The part of the board that one change touched, before and after: a stroke keeps
// only the rectangle it drew in, so a long history of strokes stays small.
class BoardDelta {
public:
    BoardDelta() = default;
    BoardDelta(const QImage& before, const QImage& after);

    bool isEmpty() const { return !whole_ && rect_.isEmpty(); }
    // The board with the change taken back (or made again) on top of `current`.
    QImage undoneOn(const QImage& current) const { return paste(current, before_); }
    QImage redoneOn(const QImage& current) const { return paste(current, after_); }
    QRect rect() const { return rect_; }

private:
    QImage paste(const QImage& current, const QImage& part) const;
    bool whole_ = false;  // size or pixel ratio changed: both pictures kept whole
    QRect rect_;
    QImage before_, after_;
};

// The smallest rectangle outside which two pictures of the same size agree.
QRect differingRect(const QImage& a, const QImage& b);

}  // namespace ks

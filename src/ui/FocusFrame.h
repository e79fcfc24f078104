#pragma once
#include <QColor>
#include <functional>
#include <initializer_list>

class QWidget;

namespace ks {

// The frame a control shows while it has the keyboard focus: a ring painted over the control's
// own picture along its edge, so the rest of its face looks the same focused or not.
namespace focusframe {

constexpr int kWidthPx = 2;
// Stands out from black, from the key lamp's green and from white (a colour of its own for
// controls whose face is all of these: the keyboard picture).
inline const QColor kBlue{0, 90, 255};

// The contrast of two colours as people see it: 1 (none) to 21 (black on white).
double contrastRatio(QColor a, QColor b);
// Of black, white and kBlue, the one whose lowest contrast with `faces` is the highest.
QColor colourAgainst(std::initializer_list<QColor> faces);

// Paints the frame on `control` while it has the focus, `inset` pixels in from its edge (1 keeps
// a one-pixel border of the control's own in view outside the frame), in the colour `colour`
// gives at the time of painting.
void add(QWidget* control, std::function<QColor()> colour, int inset = 0);
inline void add(QWidget* control, QColor colour, int inset = 0) {
    add(control, [colour] { return colour; }, inset);
}

}  // namespace focusframe
}  // namespace ks

/*
 * Draws a focus ring over a control's own painting and picks a ring colour by contrast. Contrast
 * comes from the sRGB relative luminance of each colour, and colourAgainst scores each candidate
 * by its worst contrast against the given faces. add hands the control a Painter filter that, on a
 * paint event while focused, runs the control's painting and then fills four edge strips.
 */
#include "ui/FocusFrame.h"

#include <QEvent>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace ks::focusframe {
namespace {

double linear(int channel) {
    const double c = channel / 255.0;
    // Undoes the sRGB gamma curve, giving the channel in linear light from 0 to 1.
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(QColor c) { return 0.2126 * linear(c.red()) + 0.7152 * linear(c.green()) + 0.0722 * linear(c.blue()); }

// Paints the control first, then the frame over it, within the one paint event.
class Painter : public QObject {
public:
    Painter(QWidget* control, std::function<QColor()> colour, int inset)
        : QObject(control), control_(control), colour_(std::move(colour)), inset_(inset) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != control_ || event->type() != QEvent::Paint || !control_->hasFocus()) return false;
        // The control paints first and true is returned after the ring, so the ring stays on top
        // and the control does not paint over it again.
        static_cast<QObject*>(control_)->event(event);  // the control's own picture
        QPainter p(control_);
        const QRect r = control_->rect().adjusted(inset_, inset_, -inset_, -inset_);
        const QColor c = colour_();
        const int k = kWidthPx;
        // Top, bottom, left and right strips, each kWidthPx thick inside r; the corners are filled
        // twice.
        for (const QRect& edge : {QRect(r.left(), r.top(), r.width(), k), QRect(r.left(), r.bottom() - k + 1, r.width(), k),
                                  QRect(r.left(), r.top(), k, r.height()), QRect(r.right() - k + 1, r.top(), k, r.height())})
            p.fillRect(edge, c);
        return true;
    }

private:
    QWidget* control_;
    std::function<QColor()> colour_;
    int inset_;
};

}  // namespace

double contrastRatio(QColor a, QColor b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor colourAgainst(std::initializer_list<QColor> faces) {
    QColor best;
    double bestLowest = -1;
    for (QColor candidate : {QColor(Qt::black), QColor(Qt::white), kBlue}) {
        // 21 is the highest ratio there is, so each face can only lower it; with no faces every
        // candidate scores 21 and black, tried first, wins.
        double lowest = 21;
        for (QColor face : faces) lowest = std::min(lowest, contrastRatio(candidate, face));
        if (lowest > bestLowest) {
            bestLowest = lowest;
            best = candidate;
        }
    }
    return best;
}

void add(QWidget* control, std::function<QColor()> colour, int inset) {
    // The filter is a child of the control, so it goes when the control does.
    control->installEventFilter(new Painter(control, std::move(colour), inset));
}

}  // namespace ks::focusframe

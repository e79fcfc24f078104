#include "sound/qt/ScopeView.h"

#include <QPainter>
#include <cmath>

#include "ui/QtColour.h"
#include "ui/Twips.h"

namespace ks {
namespace {
// User scales of the boxes, in twips per unit.
constexpr double kScopeXUnit = 6.875, kScopeYUnit = 5.1;
constexpr double kMeterXUnit = 24.75;

int toPixel(double twips) { return static_cast<int>(std::floor(twips / kTwipsPerPixel + 0.5)); }

// The sunken two-pixel frame of a picture box.
void drawSunkenBorder(QPainter& p, const QRect& r) {
    const int l = r.left(), t = r.top(), rt = r.right(), b = r.bottom();
    p.setPen(QColor(128, 128, 128));
    p.drawLine(l, t, rt - 1, t);
    p.drawLine(l, t, l, b - 1);
    p.setPen(QColor(32, 32, 32));
    p.drawLine(l + 1, t + 1, rt - 2, t + 1);
    p.drawLine(l + 1, t + 1, l + 1, b - 2);
    p.setPen(QColor(255, 255, 255));
    p.drawLine(l, b, rt, b);
    p.drawLine(rt, t, rt, b);
    p.setPen(QColor(192, 192, 192));
    p.drawLine(l + 1, b - 1, rt - 1, b - 1);
    p.drawLine(rt - 1, t + 1, rt - 1, b - 1);
}
}  // namespace

ScopeView::ScopeView(const ScopeDisplay& display, DisplayBox box, QWidget* parent)
    : QWidget(parent), display_(display), box_(box) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QPoint ScopeView::scopePixel(int position, float y) {
    return QPoint(toPixel(position * kScopeXUnit), toPixel(static_cast<double>(y) * kScopeYUnit));
}

int ScopeView::meterLength(int value) { return toPixel(value * kMeterXUnit); }

ScopeView::Picture ScopeView::current() const {
    Picture pic;
    if (isScope()) {
        const auto& s = display_.scope(box_);
        pic.points.reserve(static_cast<size_t>(s.points));
        for (int i = 0; i < s.points; ++i) pic.points.push_back(scopePixel(i, s.y[static_cast<size_t>(i)]));
    } else {
        const auto& m = display_.meter(box_);
        pic.meterDrawn = m.drawn;
        pic.meterLength = meterLength(m.value);
        pic.meterColour = toQColor(m.colour);
    }
    return pic;
}

void ScopeView::refresh() {
    if (!painted_ || current() != shown_) update();
}

void ScopeView::paintEvent(QPaintEvent*) {
    // Always the model's latest picture, whatever asked for the paint.
    shown_ = current();
    painted_ = true;

    QPainter p(this);
    p.fillRect(rect(), isScope() ? toQColor(colours::scopeBackground) : QColor(Qt::black));
    drawSunkenBorder(p, rect());
    const QRect inner = rect().adjusted(kBorder, kBorder, -kBorder, -kBorder);
    p.setClipRect(inner);
    p.translate(inner.topLeft());
    if (isScope()) {
        p.setPen(QPen(toQColor(colours::green), 1));
        p.drawPoints(shown_.points.data(), static_cast<int>(shown_.points.size()));
    } else if (shown_.meterDrawn) {
        // A wide line centred on y = 0: only its lower half lies inside the box.
        p.setPen(QPen(shown_.meterColour, kMeterPenWidth, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(0, 0, shown_.meterLength, 0);
    }
}

}  // namespace ks

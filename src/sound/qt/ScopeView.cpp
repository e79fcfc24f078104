#include "sound/qt/ScopeView.h"

#include <QPainter>

#include "ui/QtColour.h"
#include "ui/Twips.h"

namespace ks {
namespace {
// User scales of the boxes, in twips per unit.
constexpr double kScopeXUnit = 6.875, kScopeYUnit = 5.1;
constexpr double kMeterXUnit = 24.75, kMeterYUnit = 75;
constexpr int kBorder = 2;       // sunken border, pixels
constexpr int kMeterPenWidth = 5;
}  // namespace

ScopeView::ScopeView(const ScopeDisplay& display, DisplayBox box, QWidget* parent)
    : QWidget(parent), display_(display), box_(box) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ScopeView::refresh() {
    if (display_.generation() != painted_) update();
}

void ScopeView::paintEvent(QPaintEvent*) {
    painted_ = display_.generation();
    QPainter p(this);
    const bool isScope = box_ == DisplayBox::WPB1 || box_ == DisplayBox::Picture1;
    p.fillRect(rect(), isScope ? toQColor(colours::scopeBackground) : QColor(Qt::black));
    p.setPen(QPen(QColor(128, 128, 128), 1));
    p.drawLine(0, 0, width() - 1, 0);
    p.drawLine(0, 0, 0, height() - 1);
    p.setPen(QPen(QColor(255, 255, 255), 1));
    p.drawLine(0, height() - 1, width() - 1, height() - 1);
    p.drawLine(width() - 1, 0, width() - 1, height() - 1);
    const QRect inner = rect().adjusted(kBorder, kBorder, -kBorder, -kBorder);
    p.setClipRect(inner);
    p.translate(inner.topLeft());
    if (isScope) {
        const auto& s = display_.scope(box_);
        p.setPen(QPen(toQColor(colours::green), 1));
        QPointF pts[kCyclePositions];
        for (int i = 0; i < s.points; ++i)
            pts[i] = QPointF(i * kScopeXUnit / kTwipsPerPixel, s.y[i] * kScopeYUnit / kTwipsPerPixel);
        p.drawPoints(pts, s.points);
    } else {
        const auto& m = display_.meter(box_);
        if (!m.drawn) return;
        p.setPen(QPen(toQColor(m.colour), kMeterPenWidth, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(0, 0), QPointF(m.value * kMeterXUnit / kTwipsPerPixel, 0));
    }
}

}  // namespace ks

/*
 * Paints a lamp as a flat fill in its model's colour, optionally with a black border, and repaints
 * whenever the model reports a new colour.
 */
#include "ui/LampWidget.h"

#include <QPainter>

#include "ui/QtColour.h"

namespace ks {

LampWidget::LampWidget(Lamp& model, QWidget* parent) : QWidget(parent), model_(model) {
    // The fill covers the whole widget, so Qt skips clearing first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    model_.listen([this](Colour) { update(); });
}

void LampWidget::setBordered(bool bordered) {
    bordered_ = bordered;
    update();
}

void LampWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), toQColor(model_.colour()));
    if (bordered_) {
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

}  // namespace ks

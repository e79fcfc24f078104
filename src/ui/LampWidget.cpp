#include "ui/LampWidget.h"

#include <QPainter>

#include "ui/QtColour.h"

namespace ks {

LampWidget::LampWidget(Lamp& model, QWidget* parent) : QWidget(parent), model_(model) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    model_.listen([this](Colour) { update(); });
}

void LampWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), toQColor(model_.colour()));
}

}  // namespace ks

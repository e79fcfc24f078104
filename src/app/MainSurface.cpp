#include "app/MainSurface.h"

#include <QPainter>

#include "ui/Twips.h"

namespace ks {

MainSurface::MainSurface(QWidget* parent) : QWidget(parent), background_(":/assets/background.png") {
    setAutoFillBackground(false);
}

void MainSurface::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(128, 0, 0));
    if (!background_.isNull()) p.drawPixmap(0, 0, background_);
}

}  // namespace ks

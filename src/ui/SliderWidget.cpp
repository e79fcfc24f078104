#include "ui/SliderWidget.h"

#include <QPalette>
#include <QSignalBlocker>

namespace ks {

SliderWidget::SliderWidget(Slider& model, Qt::Orientation orientation, QWidget* parent)
    : QSlider(orientation, parent), model_(model) {
    setRange(model.min(), model.max());
    setSingleStep(model.smallChange());
    setPageStep(model.largeChange());
    if (model.tickEvery() > 0) {
        setTickInterval(model.tickEvery());
        setTickPosition(orientation == Qt::Vertical ? QSlider::TicksRight : QSlider::TicksBelow);
    }
    if (orientation == Qt::Vertical) {
        setInvertedAppearance(true);
        setInvertedControls(true);
    }
    // The filled part of the channel in the window's dark red rather than the desktop's accent.
    QPalette pal = palette();
    pal.setColor(QPalette::Highlight, QColor(150, 0, 0));
    setPalette(pal);
    setValue(model.value());
    connect(this, &QSlider::valueChanged, this, [this](int v) {
        if (v != model_.value()) model_.setValue(v);
    });
    model_.listen([this](int v) {
        if (value() == v) return;
        QSignalBlocker block(this);
        setValue(v);
    });
}

}  // namespace ks

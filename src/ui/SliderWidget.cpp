#include "ui/SliderWidget.h"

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

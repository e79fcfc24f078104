#include "ui/SliderWidget.h"

#include <QPalette>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QStylePainter>
#include <QToolTip>

#include "ui/FocusFrame.h"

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
    // The panels behind the sliders are light grey.
    focusframe::add(this, Qt::black);
    connect(this, &QSlider::valueChanged, this, [this](int v) {
        if (v != model_.value()) model_.setValue(v);
        showValue();
    });
    model_.listen([this](int v) {
        if (value() == v) return;
        QSignalBlocker block(this);
        setValue(v);
        showValue();
    });
}

void SliderWidget::describe(const QString& name, const QString& unit, const QString& about) {
    name_ = name;
    unit_ = unit;
    about_ = about;
    showValue();
}

QString SliderWidget::valueText() const {
    if (name_.isEmpty()) return {};
    return QString("%1: %2").arg(name_).arg(value()) + (unit_.isEmpty() ? QString() : " " + unit_);
}

void SliderWidget::showValue() {
    if (name_.isEmpty()) return;
    setToolTip(about_.isEmpty() ? valueText() : valueText() + "\n" + about_);
    if (!isSliderDown()) return;
    // Beside the thumb, where the eye is while dragging.
    QToolTip::showText(mapToGlobal(thumbRect().topRight()), valueText(), this);
}

QRect SliderWidget::thumbRect() const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
}

// The parts one at a time, in the style's own order. Drawn in one call, the tick marks took
// the colour the style had left from the groove: Fusion outlines a groove it draws afresh in
// a darker colour and keeps that colour for the ticks, while a groove it finds in its pixmap
// cache leaves the plain outline. The same value then showed dark red or grey ticks
// depending on what had been painted before; each part alone always looks the same.
void SliderWidget::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionSlider option;
    initStyleOption(&option);
    option.state &= ~QStyle::State_HasFocus;  // the focus shows as the frame of its own only
    if (isSliderDown()) {
        option.activeSubControls = QStyle::SC_SliderHandle;
        option.state |= QStyle::State_Sunken;
    }
    for (QStyle::SubControl part : {QStyle::SC_SliderGroove, QStyle::SC_SliderTickmarks, QStyle::SC_SliderHandle}) {
        if (part == QStyle::SC_SliderTickmarks && tickPosition() == QSlider::NoTicks) continue;
        option.subControls = part;
        painter.drawComplexControl(QStyle::CC_Slider, option);
    }
}

}  // namespace ks

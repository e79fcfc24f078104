#pragma once
#include <QSlider>

#include "panel/Slider.h"

namespace ks {

// A trackbar showing and editing its model slider. Vertical sliders have their Min
// at the top, so moving the thumb down raises the Value.
class SliderWidget : public QSlider {
    Q_OBJECT
public:
    SliderWidget(Slider& model, Qt::Orientation orientation, QWidget* parent = nullptr);
    Slider& model() { return model_; }

    // Names the slider for people: its tooltip then shows "<name>: <value> <unit>" and `about`,
    // kept current, and a drag shows the value beside the thumb as it moves.
    void describe(const QString& name, const QString& unit, const QString& about);
    // "Tempo: 200 ms"; empty until described.
    QString valueText() const;
    // Where the thumb is drawn, in the widget's coordinates.
    QRect thumbRect() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void showValue();
    Slider& model_;
    QString name_, unit_, about_;
};

}  // namespace ks

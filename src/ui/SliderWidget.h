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

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Slider& model_;
};

}  // namespace ks

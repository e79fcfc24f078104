#pragma once
#include <QWidget>

#include "panel/Lamp.h"

namespace ks {

// A picture box that shows nothing but its background colour (the lamps).
class LampWidget : public QWidget {
    Q_OBJECT
public:
    LampWidget(Lamp& model, QWidget* parent = nullptr);
    Lamp& model() { return model_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Lamp& model_;
};

}  // namespace ks

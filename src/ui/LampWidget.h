#pragma once
#include <QWidget>

#include "panel/Lamp.h"

namespace ks {

// A picture box that shows nothing but its background colour (the lamps), or a
// bordered label of one colour (the palette swatches).
class LampWidget : public QWidget {
    Q_OBJECT
public:
    LampWidget(Lamp& model, QWidget* parent = nullptr);
    Lamp& model() { return model_; }
    void setBordered(bool bordered);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Lamp& model_;
    bool bordered_ = false;
};

}  // namespace ks

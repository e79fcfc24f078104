#pragma once
#include <QPixmap>
#include <QWidget>

#include "engine/Synth.h"

namespace ks {

// The keyboard picture: takes the focus on a click and plays the twelve note keys.
// Its background is the key lamp.
class KeyboardPicture : public QWidget {
    Q_OBJECT
public:
    KeyboardPicture(Synth& synth, const QPixmap& picture, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void keyReleaseEvent(QKeyEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    bool event(QEvent*) override;

private:
    Synth& synth_;
    QPixmap picture_;
};

}  // namespace ks

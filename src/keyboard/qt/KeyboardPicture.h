#pragma once
#include <QPixmap>
#include <QWidget>

#include "engine/Synth.h"

namespace ks {

// The keyboard picture: takes the focus on a click and plays the twelve note keys.
// Its background is the key lamp; a frame round it shows while it takes the keys, and its
// tooltip says how to give them to it.
class KeyboardPicture : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFocusFramePx = 2;
    static inline const QColor kFocusFrameColour{255, 255, 0};

    KeyboardPicture(Synth& synth, const QPixmap& picture, QWidget* parent = nullptr);
    // Whether the computer keys play here now (the frame shows): it has the focus of the
    // active window.
    bool takesKeys() const { return hasFocus() && isActiveWindow(); }

protected:
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void keyReleaseEvent(QKeyEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    bool event(QEvent*) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;

private:
    void showKeysTaken();
    Synth& synth_;
    QPixmap picture_;
};

}  // namespace ks

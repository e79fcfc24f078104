#pragma once
#include <QKeySequence>
#include <QPixmap>
#include <QWidget>

#include "engine/Synth.h"
#include "ui/FocusFrame.h"

namespace ks {

// The keyboard picture: takes the focus on a click or by Tab and plays the twelve note keys.
// Its background is the key lamp; a frame round it shows while it takes the keys, and its
// tooltip says how to give them to it.
class KeyboardPicture : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFocusFramePx = 2;
    // Stands out from the lamp, black or green, and from the picture's white and black keys.
    static inline const QColor kFocusFrameColour = focusframe::kBlue;

    KeyboardPicture(Synth& synth, const QPixmap& picture, QWidget* parent = nullptr);
    // The keys that give it the focus from anywhere in the program, named in its tooltip.
    void setFocusKeys(const QKeySequence& keys);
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
    QKeySequence focusKeys_;
};

}  // namespace ks

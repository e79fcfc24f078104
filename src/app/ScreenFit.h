#pragma once
#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <functional>

class QScreen;
class QWidget;

namespace ks {

// The scale factor a window is drawn at on a screen of `available` logical pixels (at the screen's
// factor `current`), when the window with its frame takes `window` and `frame` logical pixels: the
// desktop's own factor where the window fits at it, else the largest factor at which it fits.
double fittingFactor(double current, double desktop, QSizeF window, QSizeF frame, QSizeF available);

// Keeps a top-level window wholly on the screen it is on: where it would be taller or wider than
// the screen's available area at the desktop's scale, the screen is drawn at the largest scale at
// which it fits, the layout unchanged, only smaller. Every window of the program on that screen
// (the help window beside it too) takes the same scale; Qt draws them natively at it, with no
// picture scaled afterwards. Nothing is said about it: the window just fits.
class ScreenFit : public QObject {
    Q_OBJECT
public:
    // `largest` gives the window's largest logical size (the main window wide); fitted at once, so
    // make it before the window is first shown.
    ScreenFit(QWidget* window, std::function<QSize()> largest, QObject* parent = nullptr);
    ~ScreenFit() override;

    // The factor the window's screen has now, and the one the desktop gives it.
    double factor() const;
    double desktopFactor() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fit();
    void follow(QScreen* screen);

    QWidget* window_;
    std::function<QSize()> largest_;
    QPointer<QScreen> screen_;  // the one whose area is followed
    bool fitting_ = false;
};

}  // namespace ks

#include "app/ScreenFit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHash>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>

// Qt scales a screen by the whole program's factor (QT_SCALE_FACTOR) times a factor of the screen's
// own, which the desktop sets (its dots per inch) and Qt's own QT_SCREEN_SCALE_FACTORS replaces at
// start-up. Setting the screen's own factor while the program runs is what that variable does,
// through Qt's high-DPI scaling, whose calls are not public API: this file alone uses them, and
// the build pins the Qt it was written for.
#include <QtGui/private/qhighdpiscaling_p.h>

namespace ks {
namespace {

// The factor the desktop gives each screen, by name, as found before this program changed it.
QHash<QString, double>& desktopFactors() {
    static QHash<QString, double> factors;
    return factors;
}

double desktopFactorOf(QScreen* screen) {
    auto& known = desktopFactors();
    const auto it = known.constFind(screen->name());
    if (it != known.cend()) return *it;
    const double factor = QHighDpiScaling::factor(screen);
    known.insert(screen->name(), factor);
    return factor;
}

void setFactor(QScreen* screen, double factor) {
    // The screen's own factor is the whole program's times it: the program's is found by setting
    // a known one first.
    constexpr double kProbe = 0.5;
    QHighDpiScaling::setScreenFactor(screen, kProbe);
    const double program = QHighDpiScaling::factor(screen) / kProbe;
    QHighDpiScaling::setScreenFactor(screen, factor / program);
}

}  // namespace

double fittingFactor(double current, double desktop, QSizeF window, QSizeF frame, QSizeF available) {
    if (!(current > 0) || !(desktop > 0) || window.isEmpty()) return desktop;
    // In device pixels, which the frame keeps whatever the factor; the window's take the factor.
    const double roomW = std::floor((available.width() - frame.width()) * current + 1e-6);
    const double roomH = std::floor((available.height() - frame.height()) * current + 1e-6);
    if (roomW <= 0 || roomH <= 0) return desktop;  // a screen with no room is no measure
    double factor = std::min({desktop, roomW / window.width(), roomH / window.height()});
    // Qt rounds the window's device size: keep the rounded size within the room too.
    while (factor > 0.01 && (std::round(window.width() * factor) > roomW || std::round(window.height() * factor) > roomH))
        factor -= 0.5 / std::max(window.width(), window.height());
    return factor;
}

ScreenFit::ScreenFit(QWidget* window, std::function<QSize()> largest, QObject* parent)
    : QObject(parent), window_(window), largest_(std::move(largest)) {
    window_->installEventFilter(this);
    fit();
}

ScreenFit::~ScreenFit() {
    // The desktop's own scale again for what comes after (another window of a test). The window
    // may be going already: only the screen is asked.
    if (screen_ && std::abs(QHighDpiScaling::factor(screen_.data()) - desktopFactorOf(screen_)) > 1e-9)
        setFactor(screen_, desktopFactorOf(screen_));
}

double ScreenFit::factor() const {
    QScreen* screen = window_->screen();
    return screen ? QHighDpiScaling::factor(screen) : 1.0;
}

double ScreenFit::desktopFactor() const {
    QScreen* screen = window_->screen();
    return screen ? desktopFactorOf(screen) : 1.0;
}

void ScreenFit::follow(QScreen* screen) {
    if (screen == screen_) return;
    if (screen_) screen_->disconnect(this);
    screen_ = screen;
    if (screen_) connect(screen_, &QScreen::availableGeometryChanged, this, &ScreenFit::fit);
}

void ScreenFit::fit() {
    QScreen* screen = window_->screen();
    if (!screen || fitting_) return;
    fitting_ = true;
    follow(screen);
    const double current = QHighDpiScaling::factor(screen);
    // The frame is known once the window is on the screen; before, it counts as none.
    const bool placed = window_->isVisible() && window_->windowHandle();
    const QSizeF frame = placed ? QSizeF(window_->frameGeometry().size() - window_->geometry().size()) : QSizeF();
    const double target =
        fittingFactor(current, desktopFactorOf(screen), QSizeF(largest_()), frame, screen->availableGeometry().size());
    // A change of less than a device pixel on the window is none.
    const double pixel = 1.0 / std::max(1, std::max(largest_().width(), largest_().height()));
    if (std::abs(target - current) > pixel) {
        setFactor(screen, target);
        if (QWindow* handle = placed ? window_->windowHandle() : nullptr) {
            // A window already on the screen takes its new device size from its logical one.
            const QSize size = window_->size();
            handle->setMinimumSize(window_->minimumSize());
            handle->setMaximumSize(window_->maximumSize());
            handle->setGeometry(QRect(handle->position(), size));
        }
    }
    // Wholly inside the available area, when it is not (a window that was larger).
    if (placed) {
        const QRect area = screen->availableGeometry();
        const QRect outer = window_->frameGeometry();
        if (!area.contains(outer) && outer.width() <= area.width() && outer.height() <= area.height()) {
            const QPoint to(std::clamp(outer.left(), area.left(), area.right() - outer.width() + 1),
                            std::clamp(outer.top(), area.top(), area.bottom() - outer.height() + 1));
            window_->move(to);
        }
    }
    fitting_ = false;
}

bool ScreenFit::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_) {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::ScreenChangeInternal:
            // The frame or the screen may be known or new now.
            fit();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace ks

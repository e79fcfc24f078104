#include "keyboard/qt/KeyboardPicture.h"

#include <QKeyEvent>
#include <QPainter>

#include "ui/QtColour.h"

namespace ks {
namespace {
// Ctrl and Alt combinations belong to the menus, not to the note keys.
bool isShortcut(const QKeyEvent* e) { return e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier); }

const char* const kKeys = "Z S X D C V G B H N J M";
}  // namespace

KeyboardPicture::KeyboardPicture(Synth& synth, const QPixmap& picture, QWidget* parent)
    : QWidget(parent), synth_(synth), picture_(picture) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    synth_.panel.Pickeys.listen([this](Colour) { update(); });
    showKeysTaken();
}

void KeyboardPicture::focusInEvent(QFocusEvent* e) {
    QWidget::focusInEvent(e);
    showKeysTaken();
}

void KeyboardPicture::focusOutEvent(QFocusEvent* e) {
    QWidget::focusOutEvent(e);
    showKeysTaken();
}

void KeyboardPicture::setFocusKeys(const QKeySequence& keys) {
    focusKeys_ = keys;
    showKeysTaken();
}

void KeyboardPicture::showKeysTaken() {
    const QString give = focusKeys_.isEmpty()
                             ? QString("click here")
                             : QString("click here or press %1").arg(focusKeys_.toString(QKeySequence::NativeText));
    setToolTip(takesKeys() ? QString("Keyboard: the computer keys %1 play notes now.").arg(kKeys)
                           : QString("Keyboard: %1, then the computer keys %2 play notes.\n"
                                     "A blue frame shows while they do.")
                                 .arg(give, kKeys));
    update();
}

void KeyboardPicture::mousePressEvent(QMouseEvent*) { setFocus(Qt::MouseFocusReason); }

bool KeyboardPicture::event(QEvent* e) {
    // Let Ctrl+letter reach the menu shortcuts even while this has the focus.
    if (e->type() == QEvent::ShortcutOverride && isShortcut(static_cast<QKeyEvent*>(e))) return false;
    // The window's activation moves the keys as the focus does.
    if (e->type() == QEvent::WindowActivate || e->type() == QEvent::WindowDeactivate) showKeysTaken();
    return QWidget::event(e);
}

void KeyboardPicture::keyPressEvent(QKeyEvent* e) {
    if (isShortcut(e)) {
        QWidget::keyPressEvent(e);
        return;
    }
    // Repeats of a held key trigger again, as every key-down does.
    if (!synth_.keyDown(e->key())) QWidget::keyPressEvent(e);
}

void KeyboardPicture::keyReleaseEvent(QKeyEvent* e) {
    // X11 reports auto-repeat as release/press pairs; only a real release darkens the lamp.
    if (e->isAutoRepeat()) return;
    synth_.keyUp();
}

void KeyboardPicture::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), toQColor(synth_.panel.Pickeys.colour()));
    p.drawPixmap(0, 0, picture_);
    if (takesKeys()) {
        const int k = kFocusFramePx;
        for (const QRect& edge : {QRect(0, 0, width(), k), QRect(0, height() - k, width(), k), QRect(0, 0, k, height()),
                                  QRect(width() - k, 0, k, height())})
            p.fillRect(edge, kFocusFrameColour);
    }
}

}  // namespace ks

#include "ui/MenuBarCorner.h"

#include <QLabel>

#include <QEvent>
#include <QHBoxLayout>
#include <QTimer>

namespace ks {

MenuBarCorner::MenuBarCorner(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    note_ = new QLabel;
    note_->setObjectName("lblcornernote");
    note_->setStyleSheet("QLabel { padding: 0 6px; }");
    note_->hide();
    addMark(note_);
    noteTimer_ = new QTimer(this);
    noteTimer_->setSingleShot(true);
    noteTimer_->setInterval(kNoteMs);
    connect(noteTimer_, &QTimer::timeout, note_, &QWidget::hide);
    hide();
}

void MenuBarCorner::tellBriefly(const QString& text, const QString& toolTip) {
    // As far as it fits beside the menus of the narrow window; all of it to a screen reader.
    constexpr int kNoteWidthPx = 180;
    note_->setText(note_->fontMetrics().elidedText(text, Qt::ElideMiddle, kNoteWidthPx));
    note_->setToolTip(toolTip);
    note_->setAccessibleName(text);
    note_->show();
    noteTimer_->start();
}

QLabel* MenuBarCorner::addRedMark(const QString& caption, const QString& objectName, const QString& accessibleName) {
    auto* mark = new QLabel(caption);
    mark->setObjectName(objectName);
    mark->setStyleSheet("QLabel { color: #e00000; font-weight: bold; padding: 0 6px; }");
    mark->setAccessibleName(accessibleName);
    mark->hide();
    addMark(mark);
    return mark;
}

void MenuBarCorner::addMark(QWidget* mark) {
    mark->setParent(this);
    layout()->addWidget(mark);
    mark->installEventFilter(this);
    follow();
}

bool MenuBarCorner::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent) follow();
    return QWidget::eventFilter(watched, event);
}

void MenuBarCorner::follow() {
    bool any = false;
    for (QWidget* mark : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        any = any || !mark->isHidden();
    if (any == isHidden()) setVisible(any);
    // The menu bar lays its corner out by the row's size, which its marks just changed.
    updateGeometry();
}

}  // namespace ks

#include "ui/MenuBarCorner.h"

#include <QLabel>

#include <QEvent>
#include <QHBoxLayout>

namespace ks {

MenuBarCorner::MenuBarCorner(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    hide();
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

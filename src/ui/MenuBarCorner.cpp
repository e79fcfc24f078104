/*
 * Holds a row of marks in the menu bar's corner, with a timed note at its left end. Each mark goes
 * into the row's layout and under this widget's event filter, so any mark showing or hiding calls
 * follow, which shows the row only while a child is shown. tellResult fills the note, remembers
 * its file and starts a single-shot timer whose timeout calls clearNote. A left click released on
 * the note opens the file's folder through openUrl, with a warning box when that fails.
 */
#include "ui/MenuBarCorner.h"

#include <QLabel>

#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>
#include <algorithm>

namespace ks {

// openUrl starts as the desktop's handler and can be replaced before any click.
MenuBarCorner::MenuBarCorner(QWidget* parent) : QWidget(parent), openUrl(&QDesktopServices::openUrl) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    note_ = new QLabel;
    note_->setObjectName("lblcornernote");
    note_->setStyleSheet("QLabel { padding: 0 6px; }");
    // Added hidden, so the empty note alone does not show the row.
    note_->hide();
    addMark(note_);
    noteTimer_ = new QTimer(this);
    noteTimer_->setSingleShot(true);
    noteTimer_->setInterval(kNoteMs);
    connect(noteTimer_, &QTimer::timeout, this, &MenuBarCorner::clearNote);
    hide();
}

void MenuBarCorner::tellResult(const QString& verb, const QString& file, const QString& length) {
    // As far as it fits beside the menus of the narrow window, a long name shortened in its
    // middle and the length whole; all of it to a screen reader.
    constexpr int kNoteWidthPx = 180;
    noteFile_ = file;
    const QString name = QFileInfo(file).fileName();
    const QString text = QString("%1 %2, %3").arg(verb, name, length);
    const QFontMetrics metrics = note_->fontMetrics();
    // The name gets what is left of 180 px after the verb, the length and the separators: if those
    // take 120 px, the name is shortened in its middle to 60 px; past 180 it gets 0.
    const int room = kNoteWidthPx - metrics.horizontalAdvance(QString("%1 , %2").arg(verb, length));
    note_->setText(QString("%1 %2, %3").arg(verb, metrics.elidedText(name, Qt::ElideMiddle, std::max(room, 0)), length));
    note_->setToolTip(QString("%1\nClick to open the folder it is in.").arg(QDir::toNativeSeparators(file)));
    // A screen reader gets the whole name, not the shortened one.
    note_->setAccessibleName(text);
    note_->setCursor(Qt::PointingHandCursor);
    note_->show();
    // Restarting gives each new note its full time.
    noteTimer_->start();
}

void MenuBarCorner::clearNote() {
    // A stopped timer makes noteTimeLeftMs return -1 after an early clear.
    noteTimer_->stop();
    noteFile_.clear();
    note_->hide();
}

void MenuBarCorner::setNoteDuration(int ms) { noteTimer_->setInterval(ms); }

int MenuBarCorner::noteTimeLeftMs() const { return noteTimer_->isActive() ? noteTimer_->remainingTime() : -1; }

void MenuBarCorner::openNoteFolder() {
    if (noteFile_.isEmpty()) return;
    const QString folder = QFileInfo(noteFile_).absolutePath();
    // A null openUrl, or one that returns false, falls through to the warning.
    if (openUrl && openUrl(QUrl::fromLocalFile(folder))) return;
    auto* box = new QMessageBox(QMessageBox::Warning, "Open Folder",
                                QString("No file manager opened the folder “%1”.").arg(QDir::toNativeSeparators(folder)),
                                QMessageBox::Ok, window());
    box->setObjectName("openfoldererror");
    box->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // open() shows the box window-modal without waiting; it deletes itself when closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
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
    // Any watched mark's show or hide rechecks the row's visibility.
    if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent) follow();
    // Only a left release inside the label counts, so a press dragged off the note opens nothing.
    if (watched == note_ && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && note_->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
        openNoteFolder();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void MenuBarCorner::follow() {
    bool any = false;
    for (QWidget* mark : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        any = any || !mark->isHidden();
    // The row is shown or hidden only when its state differs from what its marks need.
    if (any == isHidden()) setVisible(any);
    // The menu bar lays its corner out by the row's size, which its marks just changed.
    updateGeometry();
}

}  // namespace ks

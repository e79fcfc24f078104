// The documents' menu items and marks, each a call on the document session.
#include "app/DocumentFeature.h"

#include <QAction>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <QWindow>
#include <utility>

#include "app/ControlNames.h"
#include "app/DocumentSession.h"
#include "board/qt/DrawingBoard.h"
#include "document/DocumentLimits.h"
#include "ui/MenuBarCorner.h"
#include "ui/OptionButtons.h"
#include "ui/SliderWidget.h"

namespace ks {
namespace {

// Becomes "Kreidon Synth documents (*.<suffix>)" for both the Open and the Save As dialogs.
const QString kFileFilter = QString("Kreidon Synth documents (*.%1)").arg(kDocumentSuffix);

void tellFailure(QWidget* parent, const QString& title, const QString& what, const QString& path,
                 const QString& reason) {
    QMessageBox box(QMessageBox::Warning, title,
                    QString("Could not %1 “%2”.\n\n%3").arg(what, QFileInfo(path).fileName(), reason),
                    QMessageBox::Ok, parent);
    box.exec();
}

}  // namespace

DocumentFeature::DocumentFeature(Synth& synth, Window& window, QObject* parent) : QObject(parent), window_(window) {
    // The window's first title is kept as the base that the session's windowTitle builds on, for
    // every later title.
    caption_ = window_.title();
    session_ = new DocumentSession(synth, window_.drawingBoard(), this);
    connect(session_, &DocumentSession::titleChanged, this, &DocumentFeature::updateTitle);
    connect(session_, &DocumentSession::settingsNotWritten, this, &DocumentFeature::tellSettingsNotWritten);

    // Each file action's shortcut is application-wide, so it works whatever widget has focus.
    // Actions join fileActions_ in call order, and that order is the menu's.
    auto item = [this](const char* name, const QString& text, const QList<QKeySequence>& keys, auto command) {
        auto* action = new QAction(text, this);
        connect(action, &QAction::triggered, this, command);
        action->setObjectName(name);
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::ApplicationShortcut);
        fileActions_ << action;
    };
    item("mnufilenew", "New", {QKeySequence(Qt::CTRL | Qt::Key_N)}, &DocumentFeature::newDocument);
    item("mnuopen", "Open…", {QKeySequence(Qt::CTRL | Qt::Key_O)}, &DocumentFeature::openDocument);
    auto* recent = new QMenu("Open Recent", window_.windowWidget());
    recent->setObjectName("mnurecent");
    // Rebuilt from the session's list every time recentFilesChanged fires. Entries are numbered
    // from 1 as mnemonics, so the third reads "&3 <name>". Each lambda captures its own path. An
    // empty list shows a disabled placeholder, and Clear Recent is disabled too.
    auto fillRecent = [this, recent] {
        recent->clear();
        const QStringList files = session_->recentFiles();
        for (int i = 0; i < files.size(); ++i) {
            QAction* a = recent->addAction(QString("&%1 %2").arg(i + 1).arg(QFileInfo(files[i]).fileName()));
            a->setToolTip(files[i]);
            a->setData(files[i]);
            connect(a, &QAction::triggered, this, [this, path = files[i]] { openRecentFile(path); });
        }
        if (files.isEmpty()) recent->addAction("No Recent Files")->setEnabled(false);
        recent->addSeparator();
        QAction* clear = recent->addAction("Clear Recent", session_, &DocumentSession::clearRecent);
        clear->setObjectName("mnuclearrecent");
        clear->setEnabled(!files.isEmpty());
    };
    // Filled once now, so the menu is right before any change signal arrives.
    fillRecent();
    connect(session_, &DocumentSession::recentFilesChanged, recent, fillRecent);
    fileActions_ << recent->menuAction();
    item("mnureopen", "Reopen Last Session", {}, &DocumentFeature::reopenLastSession);
    item("mnusave", "Save", {QKeySequence(Qt::CTRL | Qt::Key_S)}, &DocumentFeature::saveDocument);
    item("mnusaveas", "Save As…", {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)}, &DocumentFeature::saveDocumentAs);
    buildEditMenu();

    connect(&window_.drawingBoard(), &DrawingBoard::strokeStarted, session_, &DocumentSession::strokeStarted);
    // The history step is named after the pen colour at the moment the stroke ends.
    connect(&window_.drawingBoard(), &DrawingBoard::strokeFinished, session_,
            [this, &synth] { session_->strokeFinished(strokeName(synth.pen.colour)); });
    // The last session is kept when the window closes, before the unload step runs.
    window_.windowWidget()->installEventFilter(this);
    buildSessionMarks();
}

// Undo and Redo come from the session's history. Redo answers both Ctrl+Shift+Z and Ctrl+Y.
void DocumentFeature::buildEditMenu() {
    editMenu_ = new QMenu("&Edit", window_.windowWidget());
    editMenu_->setObjectName("mnuedit");
    QAction* undo = session_->history().createUndoAction(this, "Undo");
    undo->setObjectName("mnuundo");
    undo->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Z)});
    QAction* redo = session_->history().createRedoAction(this, "Redo");
    redo->setObjectName("mnuredo");
    redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    for (QAction* a : {undo, redo}) {
        a->setShortcutContext(Qt::ApplicationShortcut);
        editMenu_->addAction(a);
    }
}

// A drag records nothing while it moves, because isSliderDown is true, and records one change on
// release. Wheel and key changes go to recordQuickChange, which can join quick runs into one step.
// Every click of a choice button records choiceText.
void DocumentFeature::recordChangesOf(const std::vector<SliderWidget*>& sliders, OptionButtons& choice,
                                      const QString& choiceText) {
    for (SliderWidget* s : sliders) {
        const QString text = sliderName(s->objectName());
        // A notch of the wheel, a key: quick runs of them on one slider are one step.
        connect(s, &QSlider::valueChanged, session_, [this, s, text] {
            if (!s->isSliderDown()) session_->recordQuickChange(text);
        });
        connect(s, &QSlider::sliderReleased, session_, [this, text] { session_->recordChange(text); });
    }
    for (int i = 0; i < choice.count(); ++i)
        connect(choice.button(i), &QPushButton::clicked, session_, [this, choiceText] { session_->recordChange(choiceText); });
}

// A Close of the window always keeps the session. While an open is pending, Show installs the
// filter on the now-existing native window so its Expose is seen. Expose queues the open with a
// zero timer, so it runs after this event. Every event is still passed on.
bool DocumentFeature::eventFilter(QObject* watched, QEvent* event) {
    QWidget* widget = window_.windowWidget();
    if (watched == widget && event->type() == QEvent::Close) session_->keepNow();
    if (!pendingOpen_.isEmpty()) {
        if (watched == widget && event->type() == QEvent::Show && widget->windowHandle())
            widget->windowHandle()->installEventFilter(this);
        else if (watched == widget->windowHandle() && event->type() == QEvent::Expose)
            QTimer::singleShot(0, this, &DocumentFeature::openPendingOnceExposed);
    }
    return QObject::eventFilter(watched, event);
}

// If the window is already visible and exposed, the file opens at once. Otherwise it waits for the
// next exposure.
void DocumentFeature::openWhenShown(const QString& path) {
    pendingOpen_ = path;
    openPendingOnceExposed();
}

// Until the window is visible with an exposed native handle, the filter stays on the handle and
// nothing opens. std::exchange empties pendingOpen_ before opening, so eventFilter stops reacting
// and a later exposure does not open the file again.
void DocumentFeature::openPendingOnceExposed() {
    QWidget* widget = window_.windowWidget();
    QWindow* handle = widget->windowHandle();
    if (pendingOpen_.isEmpty() || !widget->isVisible() || !handle || !handle->isExposed()) {
        if (handle) handle->installEventFilter(this);  // once more on the next exposure
        return;
    }
    handle->removeEventFilter(this);
    openDocumentFile(std::exchange(pendingOpen_, QString()));
}

void DocumentFeature::buildSessionMarks() {
    // The red mark's text and visibility are set by showKeeping whenever the session's keeping
    // problem changes.
    keepLamp_ = window_.menuBarCorner().addRedMark("NOT KEPT", "lblnotkept", "Session not kept");
    connect(session_, &DocumentSession::keepingProblemChanged, this, &DocumentFeature::showKeeping);
    connect(session_, &DocumentSession::offerChanged, this, &DocumentFeature::showOffer);
}

// keepLamp_ goes null if the window deletes the mark first. A long reason is cut to 180 pixels
// with a trailing ellipsis, while the tooltip holds all of it. An empty problem hides the mark.
void DocumentFeature::showKeeping() {
    if (!keepLamp_) return;
    const QString problem = session_->keepingProblem();
    // The reason as far as it fits beside the menus of the narrow window; all of it in the tip.
    constexpr int kMarkWidthPx = 180;
    keepLamp_->setText(keepLamp_->fontMetrics().elidedText("NOT KEPT: " + problem, Qt::ElideRight, kMarkWidthPx));
    keepLamp_->setToolTip(problem.isEmpty() ? QString() : "Your work is not being kept: " + problem);
    keepLamp_->setAccessibleDescription(problem);
    keepLamp_->setVisible(!problem.isEmpty());
}

// With no offer, any existing bar is only hidden. The bar is built on the first offer and reused.
// Each call updates its text, width and place.
void DocumentFeature::showOffer() {
    const auto& offered = session_->offered();
    if (!offered) {
        if (restoreBar_) restoreBar_->hide();
        return;
    }
    if (!restoreBar_) {
        // Over the top of the panel, as wide as the narrow window: it leaves the layout as
        // it is, and neither start-up nor the sound waits for an answer.
        auto* bar = new QFrame(window_.panel());
        bar->setObjectName("barrestore");
        bar->setAccessibleName("Restore earlier work");
        bar->setFrameShape(QFrame::Box);
        bar->setAutoFillBackground(true);
        QPalette pal = bar->palette();
        pal.setColor(QPalette::Window, QColor(255, 244, 196));
        pal.setColor(QPalette::WindowText, Qt::black);
        bar->setPalette(pal);
        auto* row = new QHBoxLayout(bar);
        row->setContentsMargins(6, 4, 6, 4);
        auto* text = new QLabel(bar);
        text->setObjectName("lblrestore");
        text->setWordWrap(true);
        row->addWidget(text, 1);
        auto* restore = new QPushButton("Restore", bar);
        restore->setObjectName("cmdrestoresession");
        restore->setAccessibleName("Restore earlier work");
        auto* dismiss = new QPushButton("Dismiss", bar);
        dismiss->setObjectName("cmddismisssession");
        dismiss->setAccessibleName("Dismiss earlier work");
        dismiss->setToolTip("It stays in the file menu: Reopen Last Session.");
        row->addWidget(restore);
        row->addWidget(dismiss);
        connect(restore, &QPushButton::clicked, this, [this] {
            // The offered path is read before restoreOffered is called, so a failure message names
            // the file that was offered at the click.
            const QString file = session_->offered() ? session_->offered()->path : QString();
            const QString reason = session_->restoreOffered();
            if (!reason.isEmpty()) tellFailure(window_.windowWidget(), "Restore", "restore", file, reason);
        });
        connect(dismiss, &QPushButton::clicked, session_, &DocumentSession::dismissOffered);
        restoreBar_ = bar;
    }
    // An empty document path, for untitled work, gives the general wording.
    const QString name = QFileInfo(offered->info.documentPath).fileName();
    restoreBar_->findChild<QLabel*>("lblrestore")
        ->setText(name.isEmpty() ? QString("Work from an earlier session was not saved.")
                                 : QString("Changes to “%1” from an earlier session were not saved.").arg(name));
    // The width follows barWidth on every call. Moving to (0, 0) and raising keep the bar over the
    // panel's top-left corner, above the panel's other children.
    restoreBar_->setFixedWidth(window_.barWidth());
    restoreBar_->adjustSize();
    restoreBar_->move(0, 0);
    restoreBar_->raise();
    restoreBar_->show();
}

void DocumentFeature::updateTitle() { window_.setTitle(session_->windowTitle(caption_)); }

// Starts in the current document's folder, or in the home folder when the document is untitled.
// Cancelling, or selecting nothing, does nothing.
void DocumentFeature::openDocument() {
    QFileDialog dialog(window_.windowWidget(), "Open", QFileInfo(session_->path()).absolutePath(), kFileFilter);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (session_->path().isEmpty())
        dialog.setDirectory(QStandardPaths::writableLocation(QStandardPaths::HomeLocation));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    openDocumentFile(dialog.selectedFiles().constFirst());
}

// An empty reason means the session opened the file. Otherwise the user is told why, and false is
// returned.
bool DocumentFeature::openDocumentFile(const QString& path) {
    const QString reason = session_->open(path);
    if (reason.isEmpty()) return true;
    tellFailure(window_.windowWidget(), "Open", "open", path, reason);
    return false;
}

void DocumentFeature::newDocument() { session_->newDocument(); }

bool DocumentFeature::openCopy(const QString& path) {
    const QString reason = session_->openCopy(path);
    if (reason.isEmpty()) return true;
    tellFailure(window_.windowWidget(), "Open", "open", path, reason);
    return false;
}

// An entry that fails to open is removed from the recent list.
bool DocumentFeature::openRecentFile(const QString& path) {
    if (openDocumentFile(path)) return true;
    session_->forgetRecent(path);
    return false;
}

bool DocumentFeature::saveDocument() {
    // An untitled document goes through Save As, which asks for a name.
    if (session_->path().isEmpty()) return saveDocumentAs();
    return saveDocumentTo(session_->path());
}

// Appends the document suffix when the chosen name has none. Returns false when the dialog is
// cancelled.
bool DocumentFeature::saveDocumentAs() {
    QFileDialog dialog(window_.windowWidget(), "Save As", session_->path(), kFileFilter);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(kDocumentSuffix);
    if (session_->path().isEmpty())
        dialog.setDirectory(QStandardPaths::writableLocation(QStandardPaths::HomeLocation));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    return saveDocumentTo(dialog.selectedFiles().constFirst());
}

bool DocumentFeature::saveDocumentTo(const QString& path) {
    const QString reason = session_->save(path);
    if (reason.isEmpty()) return true;
    tellFailure(window_.windowWidget(), "Save", "save", path, reason + "\nThe document has not been saved.");
    return false;
}

void DocumentFeature::reopenLastSession() {
    const QString reason = session_->reopenLastSession();
    if (!reason.isEmpty())
        tellFailure(window_.windowWidget(), "Reopen Last Session", "reopen", session_->lastSessionPath(), reason);
}

// Only the last reason told is remembered. A repeat of that reason is silent, while any other
// reason is told and replaces it, so A, B, A tells A twice.
void DocumentFeature::tellSettingsNotWritten(const QString& reason) {
    if (reason == settingsProblemTold_) return;
    settingsProblemTold_ = reason;
    tellFailure(window_.windowWidget(), "Settings", "write the settings to", DocumentSession::settingsPath(),
                reason + "\nThe recent files, MIDI choices and the last export and recording choices hold only until the program ends.");
}

}  // namespace ks

// The main window's documents: the file menu's Open, Save and session items, the Edit
// menu's undo and redo, the title, the session's marks (the offer to restore an earlier
// run's unsaved work, and the menu bar's mark while the session cannot be kept), and where
// the help dialog opens.
#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>

#include "app/DocumentSession.h"
#include "app/Form1.h"
#include "app/MainSurface.h"
#include "board/qt/DrawingBoard.h"
#include "dialogs/DialogHelp.h"
#include "dialogs/DialogPlacement.h"
#include "document/DocumentLimits.h"
#include "ui/MenuBarCorner.h"
#include "ui/OptionButtons.h"
#include "ui/SliderWidget.h"

namespace ks {
namespace {

// Open and Save As both use this filter, so their dialogs list only files that carry the document
// suffix.
const QString kFileFilter = QString("Kreidon Synth documents (*.%1)").arg(kDocumentSuffix);

// Shows a modal warning that names only the file, not its folder, then the reason. For example,
// what "open" and a path ending in /songs/loop give "Could not open “loop”." followed by a blank
// line and the reason.
void tellFailure(QWidget* parent, const QString& title, const QString& what, const QString& path,
                 const QString& reason) {
    QMessageBox box(QMessageBox::Warning, title,
                    QString("Could not %1 “%2”.\n\n%3").arg(what, QFileInfo(path).fileName(), reason),
                    QMessageBox::Ok, parent);
    // exec blocks until the person presses OK, so the caller's next steps run only after the
    // message has been closed.
    box.exec();
}

}  // namespace

// The session is made before any item because every command, the Open Recent list and the undo and
// redo actions read document_. caption_ keeps the window's title as it stood, and updateTitle
// always hands that to the session as the base of each new title.
void Form1::buildDocumentMenus(QMenu* file) {
    caption_ = windowTitle();
    document_ = new DocumentSession(synth_, *board_, this);
    connect(document_, &DocumentSession::titleChanged, this, &Form1::updateTitle);
    connect(document_, &DocumentSession::settingsNotWritten, this, &Form1::tellSettingsNotWritten);

    // Each item's shortcuts reach it from every window of the program, and its command is a Form1
    // member called on this window.
    auto item = [this](QMenu* menu, const char* name, const QString& text, const QList<QKeySequence>& keys,
                       auto command) {
        QAction* action = menu->addAction(text, this, command);
        action->setObjectName(name);
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::ApplicationShortcut);
        return action;
    };
    item(file, "mnuopen", "Open…", {QKeySequence(Qt::CTRL | Qt::Key_O)}, &Form1::openDocument);
    QMenu* recent = file->addMenu("Open Recent");
    recent->setObjectName("mnurecent");
    // The submenu is emptied and rebuilt from the session's list each time. Entries are numbered
    // with an ampersand, so three files read "&1 …", "&2 …", "&3 …" and the keys 1 to 3 pick them.
    // Each shows only the file name, with the full path in its tip; an empty list leaves one
    // disabled line.
    auto fillRecent = [this, recent] {
        recent->clear();
        const QStringList files = document_->recentFiles();
        for (int i = 0; i < files.size(); ++i) {
            QAction* a = recent->addAction(QString("&%1 %2").arg(i + 1).arg(QFileInfo(files[i]).fileName()));
            a->setToolTip(files[i]);
            a->setData(files[i]);
            // The path is captured by value, so each entry opens the file it showed when the list
            // was built.
            connect(a, &QAction::triggered, this, [this, path = files[i]] { openDocumentFile(path); });
        }
        if (files.isEmpty()) recent->addAction("No Recent Files")->setEnabled(false);
    };
    fillRecent();
    // With recent as the context object, this connection ends when the submenu itself is
    // destroyed.
    connect(document_, &DocumentSession::recentFilesChanged, recent, fillRecent);
    item(file, "mnureopen", "Reopen Last Session", {}, &Form1::reopenLastSession);
    item(file, "mnusave", "Save", {QKeySequence(Qt::CTRL | Qt::Key_S)}, &Form1::saveDocument);
    item(file, "mnusaveas", "Save As…", {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)}, &Form1::saveDocumentAs);

    QMenu* edit = menuBar()->addMenu("&Edit");
    edit->setObjectName("mnuedit");
    // Undo and redo are made by the session's history, and only their names and shortcuts are set
    // here.
    QAction* undo = document_->history().createUndoAction(this, "Undo");
    undo->setObjectName("mnuundo");
    undo->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Z)});
    QAction* redo = document_->history().createRedoAction(this, "Redo");
    redo->setObjectName("mnuredo");
    // Redo answers both Ctrl+Shift+Z and Ctrl+Y.
    redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    for (QAction* a : {undo, redo}) {
        a->setShortcutContext(Qt::ApplicationShortcut);
        edit->addAction(a);
    }

    // One step per drag, per key or wheel change, per pen stroke, per click that changes a choice.
    for (SliderWidget* s : sliders_) {
        const QString text = "Change " + s->objectName();
        // While the handle is held down, value changes record nothing, and the release records the
        // single step. A drag from 10 to 40 is therefore one "Change <name>" step rather than
        // thirty. Key and wheel changes never press the handle, so each one is recorded at once.
        connect(s, &QSlider::valueChanged, document_, [this, s, text] {
            if (!s->isSliderDown()) document_->recordChange(text);
        });
        connect(s, &QSlider::sliderReleased, document_, [this, text] { document_->recordChange(text); });
    }
    // Every draw-mode button records one "Draw Mode" step when clicked.
    for (int i = 0; i < optraw_->count(); ++i)
        connect(optraw_->button(i), &QPushButton::clicked, document_, [this] { document_->recordChange("Draw Mode"); });
    // A stroke's start and finish are passed on to the session, which makes the whole pen stroke
    // one step.
    connect(board_, &DrawingBoard::strokeStarted, document_, &DocumentSession::strokeStarted);
    connect(board_, &DrawingBoard::strokeFinished, document_, &DocumentSession::strokeFinished);
    // The last session is kept when the window closes, before the unload step runs.
    installEventFilter(this);
    buildSessionMarks();
}

MenuBarCorner& Form1::menuBarCorner() {
    if (!menuBarCorner_) {
        // Beside the menus, so the client area keeps its layout.
        menuBarCorner_ = new MenuBarCorner(menuBar());
        menuBar()->setCornerWidget(menuBarCorner_, Qt::TopRightCorner);
    }
    return *menuBarCorner_;
}

// The NOT KEPT mark sits in the menu bar's corner and starts hidden. showKeeping shows it only
// while the session reports a keeping problem.
void Form1::buildSessionMarks() {
    keepLamp_ = new QLabel("NOT KEPT");
    keepLamp_->setObjectName("lblnotkept");
    keepLamp_->setStyleSheet("QLabel { color: #e00000; font-weight: bold; padding: 0 6px; }");
    keepLamp_->setAccessibleName("Session not kept");
    keepLamp_->hide();
    menuBarCorner().addMark(keepLamp_);
    connect(document_, &DocumentSession::keepingProblemChanged, this, &Form1::showKeeping);
    connect(document_, &DocumentSession::offerChanged, this, &Form1::showOffer);
}

void Form1::showKeeping() {
    const QString problem = document_->keepingProblem();
    // The reason as far as it fits beside the menus of the narrow window; all of it in the tip.
    constexpr int kMarkWidthPx = 180;
    // The mark is cut to 180 pixels with an ellipsis so it fits beside the narrow window's menus,
    // while the tip and the accessible description carry the whole reason. An empty problem clears
    // the tip and hides the mark.
    keepLamp_->setText(keepLamp_->fontMetrics().elidedText("NOT KEPT: " + problem, Qt::ElideRight, kMarkWidthPx));
    keepLamp_->setToolTip(problem.isEmpty() ? QString() : "Your work is not being kept: " + problem);
    keepLamp_->setAccessibleDescription(problem);
    keepLamp_->setVisible(!problem.isEmpty());
}

// With nothing offered, the bar is hidden if it exists. Otherwise it is built on the first offer
// and reused afterwards, with only its text refreshed.
void Form1::showOffer() {
    const auto& offered = document_->offered();
    if (!offered) {
        if (restoreBar_) restoreBar_->hide();
        return;
    }
    if (!restoreBar_) {
        // Over the top of the panel, as wide as the narrow window: it leaves the layout as
        // it is, and neither start-up nor the sound waits for an answer.
        auto* bar = new QFrame(surface_);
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
        // The offered path is read before restoreOffered runs, so a failure message still names
        // the offered file. An empty reason means the restore worked, and nothing is shown.
        connect(restore, &QPushButton::clicked, this, [this] {
            const QString file = document_->offered() ? document_->offered()->path : QString();
            const QString reason = document_->restoreOffered();
            if (!reason.isEmpty()) tellFailure(this, "Restore", "restore", file, reason);
        });
        // Dismiss goes straight to the session, with the session itself as the context object.
        connect(dismiss, &QPushButton::clicked, document_, &DocumentSession::dismissOffered);
        restoreBar_ = bar;
    }
    // Work that had no document path gets the general sentence instead of a file name.
    const QString name = QFileInfo(offered->info.documentPath).fileName();
    restoreBar_->findChild<QLabel*>("lblrestore")
        ->setText(name.isEmpty() ? QString("Work from an earlier session was not saved.")
                                 : QString("Changes to “%1” from an earlier session were not saved.").arg(name));
    // The width is fixed before adjustSize, so the word-wrapped text takes its height at 398
    // pixels. Placed at the panel's top-left and raised, the bar covers the controls beneath it
    // without moving them.
    restoreBar_->setFixedWidth(kNarrowClientWidth);
    restoreBar_->adjustSize();
    restoreBar_->move(0, 0);
    restoreBar_->raise();
    restoreBar_->show();
}

void Form1::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    // Start-up is done before the window is first shown: its state is the history's first.
    document_->start();
}

void Form1::updateTitle() { setWindowTitle(document_->windowTitle(caption_)); }

void Form1::openDocument() {
    // The dialog starts in the current document's folder. An untitled document has an empty path,
    // so the home folder replaces it.
    QFileDialog dialog(this, "Open", QFileInfo(document_->path()).absolutePath(), kFileFilter);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (document_->path().isEmpty())
        dialog.setDirectory(QStandardPaths::writableLocation(QStandardPaths::HomeLocation));
    // Cancelling, or accepting with nothing selected, leaves the document as it is.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    openDocumentFile(dialog.selectedFiles().constFirst());
}

// Returns true when the session gives back an empty reason. Otherwise it shows the reason with the
// file's name and returns false.
bool Form1::openDocumentFile(const QString& path) {
    const QString reason = document_->open(path);
    if (reason.isEmpty()) return true;
    tellFailure(this, "Open", "open", path, reason);
    return false;
}

// An untitled document goes through Save As, so Save never writes to an empty path.
bool Form1::saveDocument() {
    if (document_->path().isEmpty()) return saveDocumentAs();
    return saveDocumentTo(document_->path());
}

bool Form1::saveDocumentAs() {
    QFileDialog dialog(this, "Save As", document_->path(), kFileFilter);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(kDocumentSuffix);
    if (document_->path().isEmpty())
        dialog.setDirectory(QStandardPaths::writableLocation(QStandardPaths::HomeLocation));
    // Cancelling returns false, just as a failed save does.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    return saveDocumentTo(dialog.selectedFiles().constFirst());
}

bool Form1::saveDocumentTo(const QString& path) {
    const QString reason = document_->save(path);
    if (reason.isEmpty()) return true;
    tellFailure(this, "Save", "save", path, reason + "\nThe document has not been saved.");
    return false;
}

// A failure is told under the last session's file, as the session reports it.
void Form1::reopenLastSession() {
    const QString reason = document_->reopenLastSession();
    if (!reason.isEmpty()) tellFailure(this, "Reopen Last Session", "reopen", document_->lastSessionPath(), reason);
}

// Each reason is told only once. The same reason arriving again, from the session or from any
// feature whose signal is joined to this one, shows nothing. A different reason is shown and then
// becomes the one remembered.
void Form1::tellSettingsNotWritten(const QString& reason) {
    if (reason == settingsProblemTold_) return;
    settingsProblemTold_ = reason;
    tellFailure(this, "Settings", "write the settings to", DocumentSession::settingsPath(),
                reason + "\nThe recent files and MIDI choices hold only until the program ends.");
}

// The margins are the main window's frame widths on each side. Adding them to the help dialog's
// client size estimates the dialog's outer size, which besideWindow fits against the main frame
// within the screen's available area.
void Form1::placeHelpBeside() {
    // Before its first show the dialog has no frame yet: take the main window's.
    const QMargins frame(geometry().left() - frameGeometry().left(), geometry().top() - frameGeometry().top(),
                         frameGeometry().right() - geometry().right(), frameGeometry().bottom() - geometry().bottom());
    const QSize outer = help_->size().grownBy(frame);
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    // Without any screen there is nothing to fit against, so the dialog keeps its present
    // position. It keeps it too when besideWindow returns no place.
    if (!screen) return;
    if (const auto where = besideWindow(frameGeometry(), outer, screen->availableGeometry())) help_->move(*where);
}

}  // namespace ks

// The main window's buttons and menus, and the commands behind them.
#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>

#include "app/DocumentSession.h"
#include "app/Form1.h"
#include "dialogs/DialogHelp.h"
#include "dialogs/DialogPlacement.h"
#include "dialogs/FrmAbout.h"
#include "ui/LampWidget.h"
#include "ui/MessageBox.h"

namespace ks {

void Form1::buildMenus() {
    // The shortcuts work from every window of the program (the help and about dialogs
    // too), never past an open question, which blocks them as it blocks all input.
    auto item = [this](QMenu* menu, const char* name, const char* text, Qt::Key key, void (Form1::*command)()) {
        QAction* action = menu->addAction(text, QKeySequence(Qt::CTRL | key), this, command);
        action->setObjectName(name);
        action->setShortcutContext(Qt::ApplicationShortcut);
    };
    QMenu* file = menuBar()->addMenu("&file");
    file->setObjectName("mnufile");
    documents_ = new DocumentFeature(synth_, *this, this);
    documents_->recordChangesOf(sliders_, *optraw_, "Draw Mode");
    file->addActions(documents_->fileActions());
    menuBar()->addMenu(documents_->editMenu());
    export_ = new ExportFeature(synth_, *this, this);
    file->addAction(export_->action());
    recording_ = new RecordingFeature(synth_, *this, this);
    file->addAction(recording_->action());
    item(file, "mnunew", "New Drawing", Qt::Key_D, &Form1::mnunew_Click);
    item(file, "mnureset", "Reset synth", Qt::Key_R, &Form1::mnureset_Click);
    item(file, "mnexit", "Exit", Qt::Key_Q, &Form1::exitCommand);
    midi_ = new MidiFeature(synth_, *this, this);
    connect(midi_, &MidiFeature::settingsNotWritten, documents_, &DocumentFeature::tellSettingsNotWritten);
    menuBar()->addMenu(midi_->menu());
    QMenu* help = menuBar()->addMenu("Help");
    help->setObjectName("mnuhelp");
    item(help, "mnuinfo", "info", Qt::Key_H, &Form1::showHelp);
    item(help, "mnuabout", "About", Qt::Key_A, &Form1::showAbout);

    connect(button("cmdplay"), &QPushButton::clicked, this, &Form1::cmdplay_Click);
    connect(button("cmdstop"), &QPushButton::clicked, this, &Form1::cmdstop_Click);
    connect(button("cmdreset"), &QPushButton::clicked, this, &Form1::cmdreset_Click);
    connect(button("cmdnew"), &QPushButton::clicked, this, &Form1::cmdnew_Click);
    connect(button("cmdhelp"), &QPushButton::clicked, this, &Form1::showHelp);
    connect(button("cmdexit"), &QPushButton::clicked, this, &Form1::exitCommand);
    connect(button("Command2"), &QPushButton::clicked, this, [this] { setWide(true); });
    connect(button("Command3"), &QPushButton::clicked, this, [this] { setWide(false); });
}

bool Form1::eventFilter(QObject* watched, QEvent* event) {
    // A swatch is clicked, as a button is: left button released over it.
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        for (int i = 0; i < 8; ++i)
            if (watched == lamp(QString("lblcolor(%1)").arg(i))) {
                synth_.paletteClick(i);
                documents_->session().recordChange("Pen Colour");
                return true;
            }
    }
    return QMainWindow::eventFilter(watched, event);
}

void Form1::cmdplay_Click() { synth_.play(); }
void Form1::cmdstop_Click() { synth_.stop(); }
// Every change of the document is one step of the history.
void Form1::cmdreset_Click() {
    documents_->session().recordCommand("Reset", [this] { synth_.resetButton(); });
}
void Form1::cmdnew_Click() {
    documents_->session().recordCommand("Clear Drawing", [this] { synth_.clearBoard(); });
}

void Form1::mnunew_Click() {
    if (askYesNo(this, "New Drawing?", "New Drawing", QMessageBox::Question, true))
        documents_->session().recordCommand("New Drawing", [this] { synth_.clearBoard(); });
}

void Form1::mnureset_Click() {
    if (askYesNo(this, "Reset Synth?", "Reset Synth", QMessageBox::Question, true))
        documents_->session().recordCommand("Reset Synth", [this] { synth_.resetSynth(); });
}

void Form1::exitCommand() {
    if (!askYesNo(this, "Exit Kreidon Synth?", "Exit Kreidon", QMessageBox::Critical, false)) return;
    // The program ends at once; only the last session's state is written first.
    documents_->session().keepNow();
    recording_->stopRecording();
    terminate();
}

void Form1::showHelp() {
    if (!help_) {
        help_ = new DialogHelp(this);
        connect(help_, &DialogHelp::widenRequested, this, [this] { setWide(true); });
    }
    if (!help_->isVisible()) placeHelpBeside();
    help_->show();
    help_->raise();
    help_->activateWindow();
}

void Form1::showAbout() {
    if (!about_) {
        FrmAbout* about = about_ = new FrmAbout(this);
        // Closing destroys it later; from the close on, the next request builds a new one.
        auto forget = [this, about] {
            if (about_ == about) about_ = nullptr;
        };
        connect(about, &QDialog::finished, this, forget);
        connect(about, &QObject::destroyed, this, forget);
    }
    about_->show();
    about_->raise();
    about_->activateWindow();
}

void Form1::placeHelpBeside() {
    // Before its first show the dialog has no frame yet: take the main window's.
    const QMargins frame(geometry().left() - frameGeometry().left(), geometry().top() - frameGeometry().top(),
                         frameGeometry().right() - geometry().right(), frameGeometry().bottom() - geometry().bottom());
    const QSize outer = help_->size().grownBy(frame);
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    if (const auto where = besideWindow(frameGeometry(), outer, screen->availableGeometry())) help_->move(*where);
}

}  // namespace ks

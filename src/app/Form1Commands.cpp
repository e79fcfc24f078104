// The main window's buttons and menus, and the commands behind them.
#include <QEvent>
#include <QMenuBar>
#include <QPushButton>

#include "app/Form1.h"
#include "dialogs/DialogHelp.h"
#include "dialogs/FrmAbout.h"
#include "ui/LampWidget.h"
#include "ui/MessageBox.h"

namespace ks {

void Form1::buildMenus() {
    QMenu* file = menuBar()->addMenu("&file");
    file->setObjectName("mnufile");
    QAction* mnunew = file->addAction("New Drawing", QKeySequence(Qt::CTRL | Qt::Key_D), this, &Form1::mnunew_Click);
    mnunew->setObjectName("mnunew");
    QAction* mnureset = file->addAction("Reset synth", QKeySequence(Qt::CTRL | Qt::Key_R), this, &Form1::mnureset_Click);
    mnureset->setObjectName("mnureset");
    QAction* mnexit = file->addAction("Exit", QKeySequence(Qt::CTRL | Qt::Key_Q), this, &Form1::exitCommand);
    mnexit->setObjectName("mnexit");
    QMenu* help = menuBar()->addMenu("Help");
    help->setObjectName("mnuhelp");
    QAction* mnuinfo = help->addAction("info", QKeySequence(Qt::CTRL | Qt::Key_H), this, &Form1::showHelp);
    mnuinfo->setObjectName("mnuinfo");
    QAction* mnuabout = help->addAction("About", QKeySequence(Qt::CTRL | Qt::Key_A), this, &Form1::showAbout);
    mnuabout->setObjectName("mnuabout");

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
    if (event->type() == QEvent::MouseButtonPress) {
        for (int i = 0; i < 8; ++i)
            if (watched == lamp(QString("lblcolor(%1)").arg(i))) {
                synth_.paletteClick(i);
                return true;
            }
    }
    return QMainWindow::eventFilter(watched, event);
}

void Form1::cmdplay_Click() { synth_.play(); }
void Form1::cmdstop_Click() { synth_.stop(); }
void Form1::cmdreset_Click() { synth_.resetButton(); }
void Form1::cmdnew_Click() { synth_.clearBoard(); }

void Form1::mnunew_Click() {
    if (askYesNo(this, "New Drawing?", "New Drawing", QMessageBox::Question, true)) synth_.clearBoard();
}

void Form1::mnureset_Click() {
    if (askYesNo(this, "Reset Synth?", "Reset Synth", QMessageBox::Question, true)) synth_.resetSynth();
}

void Form1::exitCommand() {
    if (askYesNo(this, "Exit Kreidon Synth?", "Exit Kreidon", QMessageBox::Critical, false)) terminate();
}

void Form1::showHelp() {
    if (!help_) {
        help_ = new DialogHelp(this);
        connect(help_, &DialogHelp::widenRequested, this, [this] { setWide(true); });
    }
    help_->show();
    help_->raise();
    help_->activateWindow();
}

void Form1::showAbout() {
    if (!about_) {
        about_ = new FrmAbout(this);
        connect(about_, &QObject::destroyed, this, [this] { about_ = nullptr; });
    }
    about_->show();
    about_->raise();
    about_->activateWindow();
}

}  // namespace ks

#include "app/Form1.h"

#include <QCloseEvent>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <cstdlib>

#include "app/DocumentSession.h"
#include "app/MainSurface.h"
#include "board/qt/DrawingBoard.h"
#include "dialogs/DialogHelp.h"
#include "dialogs/FrmAbout.h"
#include "keyboard/qt/KeyboardPicture.h"
#include "midi/qt/MidiHost.h"
#include "sound/qt/ScopeView.h"
#include "ui/LampWidget.h"
#include "ui/MenuBarCorner.h"
#include "ui/OptionButtons.h"
#include "ui/SliderWidget.h"

namespace ks {

Form1::Form1(Synth& synth, QWidget* parent) : QMainWindow(parent), synth_(synth) {
    setWindowTitle("Kreidon Synth (SEQUENCER 32) by TORVANEK 2");
    setWindowIcon(QIcon(":/assets/icon.png"));
    terminate = [] { std::_Exit(0); };
    surface_ = new MainSurface(this);
    surface_->setFixedSize(kWideClientWidth, kClientHeight);
    setCentralWidget(surface_);
    buildControls();
    buildMenus();
    nameControls();
    // The scopes and meters repaint many times a second and overlap nothing: on top of the
    // stacking order, a repaint has no sibling above it for Qt to cut out of its region.
    for (auto* view : scopes_) view->raise();
    // Created at the full width; start-up narrows it before it is first shown.
    setWide(true);
}

Form1::~Form1() {
    recording_->stopRecording(false);
    // The dialogs die with the window's children, after this object is gone: their
    // signals must not reach it then.
    if (about_) about_->disconnect(this);
    if (help_) help_->disconnect(this);
}

bool Form1::load() {
    if (!synth_.InitAudio(0)) return false;
    synth_.startPlayback();
    setWide(false);
    synth_.applyStartValues();

    // The waveform, decay and step ticks run on the audio clock. The window takes what they
    // did (lamps, scopes, meters) at display rate and repaints only what changed.
    displayRefresh_ = new QTimer(this);
    displayRefresh_->setTimerType(Qt::CoarseTimer);
    connect(displayRefresh_, &QTimer::timeout, this, &Form1::refreshDisplays);
    displayRefresh_->start(kDisplayRefreshMs);
    return true;
}

void Form1::refreshDisplays() {
    midi_->showInput();
    if (!synth_.pull()) return;
    for (auto* s : scopes_)
        if (s) s->refresh();
}

bool Form1::isWide() const { return surface_->width() > 0 && width() >= kWideClientWidth; }

void Form1::setWide(bool wide) {
    const int w = wide ? kWideClientWidth : kNarrowClientWidth;
    const int menuHeight = menuBar() ? menuBar()->sizeHint().height() : 0;
    setFixedSize(w, kClientHeight + menuHeight);
}

void Form1::closeEvent(QCloseEvent* e) {
    recording_->stopRecording();
    synth_.ReleaseAudio();
    QMainWindow::closeEvent(e);
}

void Form1::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    // Start-up is done before the window is first shown: its state is the history's first.
    documents_->session().start();
}

QWidget* Form1::panel() { return surface_; }

MenuBarCorner& Form1::menuBarCorner() {
    if (!menuBarCorner_) {
        // Beside the menus, so the client area keeps its layout.
        menuBarCorner_ = new MenuBarCorner(menuBar());
        menuBar()->setCornerWidget(menuBarCorner_, Qt::TopRightCorner);
    }
    return *menuBarCorner_;
}

QPushButton* Form1::button(const QString& name) const { return findChild<QPushButton*>(name); }
SliderWidget* Form1::slider(const QString& name) const { return findChild<SliderWidget*>(name); }
LampWidget* Form1::lamp(const QString& name) const { return findChild<LampWidget*>(name); }
ScopeView* Form1::scope(DisplayBox box) const { return scopes_[static_cast<int>(box)]; }

}  // namespace ks

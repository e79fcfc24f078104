#include "app/Form1.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <cstdlib>

#include "app/ControlNames.h"
#include "app/ControlTips.h"
#include "app/DocumentSession.h"
#include "app/MainSurface.h"
#include "app/PanelFocus.h"
#include "app/ScreenFit.h"
#include "dialogs/DialogHelp.h"
#include "dialogs/DialogPlacement.h"
#include "dialogs/FrmAbout.h"
#include "keyboard/qt/KeyboardPicture.h"
#include "midi/qt/MidiHost.h"
#include "sound/qt/ScopeView.h"
#include "ui/Fonts.h"
#include "ui/LampWidget.h"
#include "ui/MenuBarCorner.h"
#include "ui/MessageBox.h"
#include "ui/ProgramIcon.h"
#include "ui/ShortcutsMenu.h"
#include "ui/OptionButtons.h"
#include "ui/SliderWidget.h"

namespace ks {

Form1::Form1(Synth& synth, QWidget* parent) : QMainWindow(parent), synth_(synth) {
    setWindowTitle("Kreidon Synth (SEQUENCER 32) by TORVANEK 2");
    setWindowIcon(programIcon());
    terminate = [] { std::_Exit(0); };
    surface_ = new MainSurface(this);
    surface_->setFixedSize(kWideClientWidth, kClientHeight);
    setCentralWidget(surface_);
    setFont(defaultFont());  // the window's own captions, its menus and every control
    controls_ = buildPanel(synth_, surface_);

    // The features, in the order their marks sit in the menu bar's corner.
    documents_ = new DocumentFeature(synth_, *this, this);
    documents_->recordChangesOf(controls_.sliders, *controls_.optraw, "Draw Mode");
    examples_ = new ExamplesFeature(*this, exampleFolders(), this);
    export_ = new ExportFeature(synth_, *this, this);
    recording_ = new RecordingFeature(synth_, *this, this);
    midi_ = new MidiFeature(synth_, *this, this);
    // The MIDI choices live in the same settings file as the recent files: told once per reason.
    connect(midi_, &MidiFeature::settingsNotWritten, documents_, &DocumentFeature::tellSettingsNotWritten);
    connect(export_, &ExportFeature::settingsNotWritten, documents_, &DocumentFeature::tellSettingsNotWritten);
    connect(recording_, &RecordingFeature::settingsNotWritten, documents_, &DocumentFeature::tellSettingsNotWritten);
    audio_ = new AudioFeature(synth_, *this, this);
    connect(audio_, &AudioFeature::settingsNotWritten, documents_, &DocumentFeature::tellSettingsNotWritten);
    focus_ = new PanelFocus(controls_, [this] { return penSwatch(); }, [this](int swatch) { pickPen(swatch); }, this);
    buildMenus();

    nameControls(surface_);
    describeControls(surface_);
    // The scopes and meters repaint many times a second and overlap nothing: on top of the
    // stacking order, a repaint has no sibling above it for Qt to cut out of its region.
    for (auto* view : controls_.scopes) view->raise();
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

// The menus as the person sees them, each feature's items where they belong.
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
    file->addActions(documents_->fileActions());
    // Beside the other ways of opening a document, after Open Recent.
    for (QAction* a : documents_->fileActions())
        if (a->objectName() == "mnureopen") file->insertMenu(a, examples_->menu());
    menuBar()->addMenu(documents_->editMenu());
    file->addAction(export_->action());
    file->addAction(recording_->action());
    item(file, "mnunew", "New Drawing", Qt::Key_D, &Form1::mnunew_Click);
    item(file, "mnureset", "Reset synth", Qt::Key_R, &Form1::mnureset_Click);
    item(file, "mnexit", "Exit", Qt::Key_Q, &Form1::exitCommand);
    menuBar()->addMenu(midi_->menu());
    menuBar()->addMenu(audio_->menu());
    QMenu* help = new ShortcutsMenu("&Help", this);
    menuBar()->addMenu(help);
    help->setObjectName("mnuhelp");
    item(help, "mnuinfo", "info", Qt::Key_H, &Form1::showHelp);
    item(help, "mnuabout", "About", Qt::Key_A, &Form1::showAbout);
    item(help, "mnukeys", "Play with the computer keys", Qt::Key_K, &Form1::showKeyboard);
    // F1 is the desktop's key for help; it shows the same dialog as "info", whose item lists it.
    QAction* info = help->findChild<QAction*>("mnuinfo");
    info->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_H), QKeySequence(Qt::Key_F1)});
    controls_.keys->setFocusKeys(help->findChild<QAction*>("mnukeys")->shortcut());

    connect(button("cmdplay"), &QPushButton::clicked, this, &Form1::cmdplay_Click);
    connect(button("cmdstop"), &QPushButton::clicked, this, &Form1::cmdstop_Click);
    connect(button("cmdreset"), &QPushButton::clicked, this, &Form1::cmdreset_Click);
    connect(button("cmdnew"), &QPushButton::clicked, this, &Form1::cmdnew_Click);
    connect(button("cmdhelp"), &QPushButton::clicked, this, &Form1::showHelp);
    connect(button("cmdexit"), &QPushButton::clicked, this, &Form1::exitCommand);
    connect(button("Command2"), &QPushButton::clicked, this, [this] { setWide(true); });
    connect(button("Command3"), &QPushButton::clicked, this, [this] { setWide(false); });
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

void Form1::keepOnScreen() {
    if (screenFit_) return;
    screenFit_ = new ScreenFit(
        this, [this] { return QSize(kWideClientWidth, kClientHeight + menuBar()->sizeHint().height()); }, this);
}

void Form1::refreshDisplays() {
    midi_->showInput();
    if (!synth_.pull()) return;
    for (auto* s : controls_.scopes)
        if (s) s->refresh();
}

bool Form1::isWide() const { return surface_->width() > 0 && width() >= kWideClientWidth; }

void Form1::setWide(bool wide) {
    const int w = wide ? kWideClientWidth : kNarrowClientWidth;
    const int menuHeight = menuBar() ? menuBar()->sizeHint().height() : 0;
    setFixedSize(w, kClientHeight + menuHeight);
    if (focus_) focus_->showWidth(w);
    // The grid just revealed must not lie under the help dialog whose ">" revealed it.
    if (wide && help_ && help_->isVisible() && help_->frameGeometry().intersects(gridOnScreen())) placeHelpBeside();
}

QRect Form1::gridOnScreen() const {
    if (!isWide()) return {};
    return QRect(surface_->mapToGlobal(MainSurface::gridArea().topLeft()), MainSurface::gridArea().size());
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

int Form1::penSwatch() const {
    for (int i = 0; i < 8; ++i)
        if (synth_.panel.lblcolor[i].colour() == synth_.pen.colour) return i;
    return -1;
}

// The pen is a tool, not part of the history: the document keeps it, undo leaves it.
void Form1::pickPen(int swatch) {
    synth_.paletteClick(swatch);
    documents_->session().penChosen();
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

void Form1::placeHelpBeside() {
    // Before its first show the dialog has no frame yet: take the main window's.
    const QMargins frame(geometry().left() - frameGeometry().left(), geometry().top() - frameGeometry().top(),
                         frameGeometry().right() - geometry().right(), frameGeometry().bottom() - geometry().bottom());
    const QSize outer = help_->size().grownBy(frame);
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    if (const auto where = helpPlacement(frameGeometry(), gridOnScreen(), outer, screen->availableGeometry()))
        help_->move(*where);
}

void Form1::showKeyboard() {
    raise();
    activateWindow();
    controls_.keys->setFocus(Qt::ShortcutFocusReason);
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

QWidget* Form1::panel() { return surface_; }
QString Form1::documentPath() { return documents_->session().path(); }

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
ScopeView* Form1::scope(DisplayBox box) const { return controls_.scopes[static_cast<int>(box)]; }

}  // namespace ks

#pragma once
#include <QMainWindow>
#include <functional>

#include "app/AudioFeature.h"
#include "app/DocumentFeature.h"
#include "app/ExamplesFeature.h"
#include "app/ExportFeature.h"
#include "app/MidiFeature.h"
#include "app/PanelLayout.h"
#include "app/RecordingFeature.h"
#include "engine/Synth.h"

class QPushButton;
class QTimer;

namespace ks {

class MainSurface;
class DialogHelp;
class FrmAbout;
class MidiHost;
class MenuBarCorner;
class PanelFocus;
class ScreenFit;

// The main window: binds the synthesizer's controls to widgets, shows what the sound engine
// does at display rate and offers the panel's commands. Documents, export, recording and MIDI
// are feature objects it is composed with, each owning its menu items and seeing the window
// only through the narrow interface it declares. The synthesizer itself lives outside.
class Form1 : public QMainWindow,
              private DocumentFeature::Window,
              private ExamplesFeature::Window,
              private ExportFeature::Window,
              private MidiFeature::Window,
              private RecordingFeature::Window,
              private AudioFeature::Window {
    Q_OBJECT
public:
    static constexpr int kClientHeight = 710;
    static constexpr int kNarrowClientWidth = 398;  // 6060 twips outer, less a 3-pixel frame each side
    static constexpr int kWideClientWidth = 958;    // 14460 twips outer
    static constexpr int kDisplayRefreshMs = 40;    // 25 frames a second: steady scopes, few wake-ups

    explicit Form1(Synth& synth, QWidget* parent = nullptr);
    ~Form1() override;

    // Start-up: audio first; false when there is no audio, and nothing else was done.
    bool load();
    // From now on the window is drawn at the largest scale at which it fits its screen, wide,
    // where the desktop's scale is too large for it. Before it is first shown.
    void keepOnScreen();
    ScreenFit* screenFit() const { return screenFit_; }

    Synth& synth() { return synth_; }
    bool isWide() const;
    void setWide(bool wide);

    // Commands.
    void cmdplay_Click();
    void cmdstop_Click();
    void cmdreset_Click();
    void cmdnew_Click();
    void mnunew_Click();
    void mnureset_Click();
    void exitCommand();
    void showHelp();
    void showAbout();
    // Gives the keyboard picture the focus, so the computer keys play notes.
    void showKeyboard();

    // How a confirmed exit ends the program: at once, without the unload step.
    std::function<void()> terminate;

    // The feature objects the window is composed with.
    DocumentFeature* documents() const { return documents_; }
    ExamplesFeature* examples() const { return examples_; }
    ExportFeature* exporter() const { return export_; }
    RecordingFeature* recording() const { return recording_; }
    MidiFeature* midiFeature() const { return midi_; }
    MidiHost* midi() const { return midi_->host(); }

    // Widgets by role, for the layout and for tests.
    MainSurface* surface() { return surface_; }
    DrawingBoard* board() { return controls_.board; }
    KeyboardPicture* keys() { return controls_.keys; }
    QPushButton* button(const QString& name) const;
    SliderWidget* slider(const QString& name) const;
    ScopeView* scope(DisplayBox box) const;
    LampWidget* lamp(const QString& name) const;
    DialogHelp* helpDialog() const { return help_; }
    FrmAbout* aboutDialog() const { return about_; }

protected:
    void closeEvent(QCloseEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    void buildMenus();
    void placeHelpBeside();
    QRect gridOnScreen() const;  // empty while the window is narrow
    void refreshDisplays();
    int penSwatch() const;  // the swatch whose colour the pen has
    void pickPen(int swatch);

    // The feature objects' view of the window.
    QWidget* windowWidget() override { return this; }
    DrawingBoard& drawingBoard() override { return *controls_.board; }
    QWidget* panel() override;
    int barWidth() override { return kNarrowClientWidth; }
    QString title() override { return windowTitle(); }
    void setTitle(const QString& title) override { setWindowTitle(title); }
    MenuBarCorner& menuBarCorner() override;  // made at its first use
    QString documentPath() override;
    bool openExampleCopy(const QString& path) override { return documents_->openCopy(path); }

    Synth& synth_;
    MainSurface* surface_ = nullptr;
    PanelControls controls_;
    QTimer* displayRefresh_ = nullptr;
    DialogHelp* help_ = nullptr;
    FrmAbout* about_ = nullptr;
    MenuBarCorner* menuBarCorner_ = nullptr;
    PanelFocus* focus_ = nullptr;
    ScreenFit* screenFit_ = nullptr;
    DocumentFeature* documents_ = nullptr;
    ExamplesFeature* examples_ = nullptr;
    ExportFeature* export_ = nullptr;
    RecordingFeature* recording_ = nullptr;
    MidiFeature* midi_ = nullptr;
    AudioFeature* audio_ = nullptr;
};

}  // namespace ks

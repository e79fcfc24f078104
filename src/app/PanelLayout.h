#pragma once
#include <array>
#include <memory>
#include <vector>

class QPushButton;
class QWidget;

namespace ks {

class DrawingBoard;
class KeyboardPicture;
class LampWidget;
class OptionButtons;
class ScopeView;
class SliderWidget;
class Synth;

// The controls of the main window's panel, each bound to the synthesizer's control of its name.
struct PanelControls {
    PanelControls();
    PanelControls(PanelControls&&) noexcept;
    PanelControls& operator=(PanelControls&&) noexcept;
    ~PanelControls();

    DrawingBoard* board = nullptr;
    KeyboardPicture* keys = nullptr;
    std::vector<QPushButton*> buttons;
    std::vector<SliderWidget*> sliders;
    std::vector<LampWidget*> lamps;
    std::array<ScopeView*, 4> scopes{};  // by DisplayBox
    std::unique_ptr<OptionButtons> optraw;  // the draw mode
};

// Makes every control of the panel on `surface`, where the window shows it.
PanelControls buildPanel(Synth& synth, QWidget* surface);

}  // namespace ks

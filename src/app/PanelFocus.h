#pragma once
#include <QObject>
#include <QPointer>
#include <functional>
#include <vector>

class QWidget;

namespace ks {

class LampWidget;
struct PanelControls;

// How the keyboard moves over the main window's panel. Tab walks the controls in view from top
// to bottom: the buttons, the sliders, the keyboard picture, the draw mode, the palette, ">"; in
// the wide window on into the grid. Controls the narrow window does not show are out of the
// order. The palette is one stop, the swatch of the pen in use: the arrows and the keys 1 to 8
// pick a pen there, as a click does. Buttons and swatches take no focus from a click, so the
// computer keys keep playing the keyboard picture while "play", "stop" or a pen is clicked.
class PanelFocus : public QObject {
    Q_OBJECT
public:
    // `penSwatch` tells the index of the swatch whose colour the pen has; `pickPen` picks the
    // pen of a swatch by its index.
    PanelFocus(const PanelControls& controls, std::function<int()> penSwatch, std::function<void(int)> pickPen,
               QObject* parent = nullptr);

    // The window shows the panel's left `width` pixels from now on.
    void showWidth(int width);
    // The swatches from left to right, as the person sees them (their indexes are in another order).
    const std::vector<LampWidget*>& swatchesInView() const { return swatches_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int positionOf(QObject* swatch) const;  // -1 for no swatch
    int penPosition() const;                // of the swatch the pen's colour is taken from
    void pick(int position, Qt::FocusReason reason);
    void makeStop(int position);

    std::vector<LampWidget*> swatches_;
    std::vector<QWidget*> panelControls_;  // every control that takes the focus, in Tab order
    QPointer<QWidget> showGrid_;           // ">": where the focus goes when the grid is hidden under it
    std::function<int()> penSwatch_;
    std::function<void(int)> pickPen_;
};

}  // namespace ks

#pragma once
#include <QColor>
#include <QPoint>
#include <QWidget>
#include <vector>

#include "sound/ScopeDisplay.h"

namespace ks {

// A scope (up to 361 green points) or a level meter (one line in its band colour),
// painted from what the last waveform tick drew into the display model. Positions are
// the box's user units: scopes 6.875 x 5.1 twips a unit, meters 24.75 x 75.
class ScopeView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBorder = 2;  // sunken border, pixels on each side
    static constexpr int kMeterPenWidth = 5;

    ScopeView(const ScopeDisplay& display, DisplayBox box, QWidget* parent = nullptr);
    DisplayBox box() const { return box_; }
    bool isScope() const { return box_ == DisplayBox::WPB1 || box_ == DisplayBox::Picture1; }

    // Repaints when the box's picture has changed since it was last painted; called at
    // display rate, so ticks that draw the same picture cost no repaint.
    void refresh();

    // Pixel of a scope point (position, y units) and end of a meter line, from the top-left
    // of the drawing area inside the border.
    static QPoint scopePixel(int position, float y);
    static int meterLength(int value);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    // What the box shows, reduced to pixels: scope points, or the meter's length and colour.
    struct Picture {
        std::vector<QPoint> points;
        bool meterDrawn = false;
        int meterLength = 0;
        QColor meterColour;
        bool operator==(const Picture&) const = default;
    };
    Picture current() const;

    const ScopeDisplay& display_;
    DisplayBox box_;
    Picture shown_;
    bool painted_ = false;
};

}  // namespace ks

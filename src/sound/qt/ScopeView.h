#pragma once
#include <QColor>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QRect>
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

    // Takes the model's latest picture and repaints the part of the box where it differs
    // from what is shown; called at display rate, so a tick that draws the same picture
    // as the one before costs nothing.
    void refresh();

    // Pixel of a scope point (position, y units) and the end of a meter line, from the
    // top-left of the drawing area inside the border.
    static QPoint scopePixel(int position, float y);
    static int meterLength(int value);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    // What the box shows, reduced to pixels of the drawing area.
    struct Picture {
        std::vector<QPoint> points;
        bool meterDrawn = false;
        int meterLength = 0;
        QColor meterColour;
        bool operator==(const Picture&) const = default;
        QRect bounds() const;  // what it covers in the drawing area
    };
    Picture current() const;
    QRect area() const { return rect().adjusted(kBorder, kBorder, -kBorder, -kBorder); }
    QColor background() const;
    void prepare(qreal dpr);   // the frame picture and the drawing canvas at this pixel ratio
    void render();             // the shown picture into the canvas
    void plot(const std::vector<QPoint>& points, QRgb colour);

    const ScopeDisplay& display_;
    DisplayBox box_;
    Picture shown_;
    bool refreshed_ = false;
    QPixmap frame_;   // background and border
    QImage canvas_;   // the drawing area, in device pixels
    // What the canvas holds: a scope's new points only need the old ones taken away.
    Picture rendered_;
    bool canvasHolds_ = false;
    // A meter's few hundred possible lines, each drawn by the painter once: stroking a round-ended
    // pen costs more than the rest of a frame.
    static constexpr qsizetype kMeterLinesKept = 1024;
    QHash<quint64, QImage> meterLines_;
};

}  // namespace ks

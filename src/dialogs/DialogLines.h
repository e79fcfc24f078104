#pragma once
#include <QColor>
#include <QPoint>
#include <initializer_list>
#include <vector>

class QPainter;

namespace ks {

// The decorative lines of a fixed dialog, given in twips and painted under its controls.
class DialogLines {
public:
    // A polyline through the given points (twips), `widthPx` pixels wide.
    void add(std::initializer_list<QPoint> twipsPoints, int widthPx = 1, QColor colour = Qt::black);
    void paint(QPainter& painter) const;

private:
    struct Path {
        std::vector<QPoint> points;  // pixels
        int width;
        QColor colour;
    };
    std::vector<Path> paths_;
};

}  // namespace ks

#pragma once
#include <QImage>
#include <QPainter>
#include <random>

#include "document/Document.h"
#include "document/DocumentFormat.h"

namespace ks::test {

// A document with every value away from its start value and a board drawn over with
// `strokes` lines of the palette's colours, at the given pixel ratio.
inline Document sampleDocument(double pixelRatio, int strokes = 200, unsigned seed = 7) {
    std::mt19937 rng(seed);
    Document d;
    const ControlPanel ranges;
    for (int r = 0; r < PanelValues::kRows; ++r)
        for (int i = 0; i < kSteps; ++i) {
            const Slider& s = stepRow(ranges, r)[i];
            d.values.steps[r][i] = std::uniform_int_distribution<int>(s.min(), s.max())(rng);
        }
    d.values.Slider6 = 17;
    d.values.Slider9 = 24;
    d.values.sltempo = 1600;
    d.values.Sliderdraw = 31;
    d.values.drawMode = 1;
    d.values.penColour = kPalette[0];
    const int size = boardPixelSize(pixelRatio);
    d.board = QImage(size, size, QImage::Format_RGB32);
    d.board.fill(Qt::black);
    d.board.setDevicePixelRatio(pixelRatio);
    QPainter p(&d.board);
    std::uniform_real_distribution<double> pos(-5, 338);
    for (int i = 0; i < strokes; ++i) {
        const Colour c = kPalette[i % 8];
        p.setPen(QPen(QColor(redOf(c), greenOf(c), blueOf(c)), 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(pos(rng), pos(rng)), QPointF(pos(rng), pos(rng)));
    }
    return d;
}

}  // namespace ks::test

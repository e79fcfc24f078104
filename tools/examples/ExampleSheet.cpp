#include "examples/ExampleSheet.h"

#include <QApplication>
#include <QMouseEvent>
#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "document/PanelValues.h"
#include "sound/OfflineDevice.h"
#include "ui/Twips.h"

namespace ks::examples {
namespace {

constexpr int kAreaPixels = 333;

// The row of the grid (kStepRowParameters' order) each pen writes.
int rowIndexOf(Pen pen) {
    switch (pen) {
        case Pen::Tone: return 0;
        case Pen::Osc1: return 1;
        case Pen::Osc2: return 2;
        case Pen::AM1: return 3;
        case Pen::AM2: return 4;
        case Pen::FM: return 5;
        case Pen::Volume: return 6;
        case Pen::Decay: return 7;
    }
    return 0;
}

}  // namespace

ExampleSheet::ExampleSheet() : synth_(std::make_unique<Synth>(std::make_unique<OfflineDevice>())) {
    if (!synth_->InitAudio(0)) throw std::runtime_error("the offline engine did not start");
    synth_->startPlayback();
    synth_->applyStartValues();
    board_ = std::make_unique<DrawingBoard>(*synth_);
    board_->resize(kAreaPixels + 2 * DrawingBoard::kBorderPx, kAreaPixels + 2 * DrawingBoard::kBorderPx);
    board_->show();  // on the offscreen screen: sized and at its pixel ratio as the window's board is
    QApplication::processEvents();
    if (board_->picture().size() != QSize(kAreaPixels, kAreaPixels) || board_->picture().devicePixelRatio() != 1.0)
        throw std::runtime_error("the board's picture is not 333 x 333 pixels at pixel ratio 1");
}

ExampleSheet::~ExampleSheet() = default;

void ExampleSheet::pen(Pen which) { synth_->paletteClick(static_cast<int>(which)); }

void ExampleSheet::send(QEvent::Type type, QPoint pixel, Qt::MouseButton button, Qt::MouseButtons buttons) {
    const QPointF at(pixel.x() + DrawingBoard::kBorderPx, pixel.y() + DrawingBoard::kBorderPx);
    QMouseEvent e(type, at, board_->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(board_.get(), &e);
}

void ExampleSheet::stroke(const std::vector<QPoint>& points) {
    if (points.empty()) return;
    send(QEvent::MouseButtonPress, points.front(), Qt::LeftButton, Qt::LeftButton);
    QPoint at = points.front();
    send(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
    for (const QPoint& to : points) {
        // One pixel at a time along the longer side, as a slow hand moves: every column it
        // crosses is written, the last position in a column winning.
        const QPoint from = at;
        const int n = std::max(std::abs(to.x() - from.x()), std::abs(to.y() - from.y()));
        for (int i = 1; i <= n; ++i) {
            const QPoint next(from.x() + (to.x() - from.x()) * i / n, from.y() + (to.y() - from.y()) * i / n);
            if (next == at) continue;
            at = next;
            send(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
        }
    }
    send(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    synth_->settle();  // the engine takes what the stroke posted: nothing piles up
}

int ExampleSheet::firstPixelOf(int step) {
    for (int px = 0; px < kAreaPixels; ++px)
        if (ColumnValue(static_cast<float>(px * kTwipsPerPixel)) == step) return px;
    throw std::out_of_range("no pixel of the board writes that step");
}

int ExampleSheet::lastPixelOf(int step) {
    for (int px = kAreaPixels - 1; px >= 0; --px)
        if (ColumnValue(static_cast<float>(px * kTwipsPerPixel)) == step) return px;
    throw std::out_of_range("no pixel of the board writes that step");
}

int ExampleSheet::rowOf(Pen pen, int value) {
    // Asks the mapping itself what each height writes with this pen.
    ControlPanel scratch;
    PenState down;
    down.drawing = -1;
    down.colour = kPalette[static_cast<int>(pen)];
    int first = -1, last = -1;
    for (int px = 0; px < kAreaPixels; ++px) {
        MapPenMovement(down, 0, static_cast<float>(px * kTwipsPerPixel), 0, scratch);
        if (scratch.stepRow(rowIndexOf(pen))[0].value() != value) continue;
        if (first < 0) first = px;
        last = px;
    }
    if (first < 0) throw std::out_of_range("no height of the board writes that value");
    return (first + last) / 2;
}

void ExampleSheet::line(Pen which, int value, int from, int to) {
    pen(which);
    const int y = rowOf(which, value);
    stroke({QPoint(firstPixelOf(from), y), QPoint(lastPixelOf(to), y)});
}

void ExampleSheet::dashes(Pen which, const std::vector<int>& values, int firstStep) {
    pen(which);
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (values[i] < 0) continue;
        const int step = firstStep + static_cast<int>(i);
        const int y = rowOf(which, values[i]);
        // A pixel short of the column's edges, so that neighbouring dashes stay apart.
        stroke({QPoint(firstPixelOf(step) + 1, y), QPoint(lastPixelOf(step) - 1, y)});
    }
}

void ExampleSheet::staircase(Pen which, const std::vector<int>& values, int firstStep) {
    pen(which);
    std::vector<QPoint> points;
    for (std::size_t i = 0; i < values.size();) {
        std::size_t end = i;
        while (end + 1 < values.size() && values[end + 1] == values[i]) ++end;
        const int y = rowOf(which, values[i]);
        const int x = firstPixelOf(firstStep + static_cast<int>(i));
        // The climb lies in the new run's column, which the run then writes again.
        if (!points.empty()) points.emplace_back(x, points.back().y());
        points.emplace_back(x, y);
        points.emplace_back(lastPixelOf(firstStep + static_cast<int>(end)), y);
        i = end + 1;
    }
    stroke(points);
}

void ExampleSheet::curve(Pen which, const std::vector<int>& values, int firstStep) {
    pen(which);
    std::vector<QPoint> points;
    if (values.empty()) return;
    int y = rowOf(which, values.front());
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Into the step's column first, then across it to its value: a slanted line in the
        // column of the step it writes, never reaching back into the one before.
        const int step = firstStep + static_cast<int>(i);
        points.emplace_back(firstPixelOf(step), y);
        y = rowOf(which, values[i]);
        points.emplace_back(lastPixelOf(step), y);
    }
    stroke(points);
}

void ExampleSheet::spike(Pen which, int step, int fromValue, int toValue) {
    pen(which);
    const int x = (firstPixelOf(step) + lastPixelOf(step)) / 2;
    stroke({QPoint(x, rowOf(which, fromValue)), QPoint(x, rowOf(which, toValue))});
}

std::vector<int> ExampleSheet::row(Pen which) const {
    std::vector<int> values;
    for (const Slider& s : synth_->panel.stepRow(rowIndexOf(which))) values.push_back(s.value());
    return values;
}

Document ExampleSheet::document(const QString& description) const {
    return Document{captureValues(synth_->panel, synth_->pen.colour), board_->picture(), description};
}

}  // namespace ks::examples

#pragma once
#include <QEvent>
#include <QPoint>
#include <QString>
#include <memory>
#include <vector>

#include "board/qt/DrawingBoard.h"
#include "document/Document.h"
#include "engine/Synth.h"

namespace ks::examples {

// The palette's swatches by what their pen writes (lblcolor(i)).
enum class Pen { Tone = 0, Osc1 = 1, Osc2 = 2, AM1 = 3, FM = 4, Volume = 5, AM2 = 6, Decay = 7 };

// A fresh synthesizer after start-up and its drawing board, drawn on as a person draws: the
// palette is clicked and every stroke is a left-button press, pointer movements one pixel apart
// and a release, sent to the board widget. The pattern is what the board's own pen path writes,
// and the picture is what it leaves. Positions are the drawing area's pixels, 0..332.
class ExampleSheet {
public:
    ExampleSheet();
    ~ExampleSheet();

    void pen(Pen which);
    // One stroke through the points, in straight lines between them.
    void stroke(const std::vector<QPoint>& points);

    // Where the pen writes what: the pixels whose pointer position the mapping gives column
    // `step`, and the middle pixel of the band the pen's divisor gives `value` (200 for tone and
    // decay, 720 for the shapes, 50 for speeds and volume).
    static int firstPixelOf(int step);
    static int lastPixelOf(int step);
    static int rowOf(Pen pen, int value);
    // A level stroke across the steps `from` to `to` at `value`.
    void line(Pen which, int value, int from = 0, int to = kSteps - 1);
    // One dash inside each step's column, each at its own value; a step whose value is below 0
    // is left undrawn.
    void dashes(Pen which, const std::vector<int>& values, int firstStep = 0);
    // One stroke of level runs, one run per value, dropping or climbing to the next value at the
    // first pixel of the next run's step.
    void staircase(Pen which, const std::vector<int>& values, int firstStep = 0);
    // One stroke that slants across each step's column to reach its value at the column's end:
    // a curve through the values.
    void curve(Pen which, const std::vector<int>& values, int firstStep = 0);
    // A short stroke down (or up) the middle of a step's column, from one value to another.
    void spike(Pen which, int step, int fromValue, int toValue);

    Synth& synth() { return *synth_; }
    ControlPanel& panel() { return synth_->panel; }
    // The row of the pattern the pen writes, as the panel holds it now.
    std::vector<int> row(Pen which) const;
    // The document as the window would save it.
    Document document(const QString& description) const;

private:
    void send(QEvent::Type type, QPoint pixel, Qt::MouseButton button, Qt::MouseButtons buttons);

    std::unique_ptr<Synth> synth_;
    std::unique_ptr<DrawingBoard> board_;
};

}  // namespace ks::examples

#pragma once
#include <QImage>
#include <QWidget>

#include "engine/Synth.h"

namespace ks {

// The black drawing board: a retained picture the pen draws into, and the source of
// every pen movement the synthesizer maps to sound. The picture is kept at the
// screen's device pixel ratio so lines stay crisp; positions are twips of logical pixels.
class DrawingBoard : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBorderPx = 2;
    static constexpr int kPenWidthPx = 2;

    DrawingBoard(Synth& synth, QWidget* parent = nullptr);
    // The drawing area's retained picture, at the widget's device pixel ratio.
    const QImage& picture() const { return picture_; }
    void clearPicture();
    // Replaces the picture (an opened document, an undo); one of another pixel ratio is scaled to the board.
    void setPicture(const QImage& picture);
    // Board coordinates (twips from the drawing area's top-left) of a widget position:
    // whole logical pixels, so inside the area x and y run 0..4980 in steps of 15.
    static QPointF toBoard(const QPointF& widgetPos);

signals:
    // A stroke runs from the left button's press on the board to its release.
    void strokeStarted();
    void strokeFinished();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    static MouseButton buttonOf(Qt::MouseButton b);
    QSize areaSize() const;
    void fitPicture();  // after a resize or a change of screen, keeping what is drawn
    void drawPenLine(const QPointF& fromTwips, const QPointF& toTwips);
    Synth& synth_;
    QImage picture_;
};

}  // namespace ks

#pragma once
#include <QImage>
#include <QWidget>

#include "engine/Synth.h"

namespace ks {

// The black drawing board: a retained picture the pen draws into, and the source of
// every pen movement the synthesizer maps to sound.
class DrawingBoard : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBorderPx = 2;
    static constexpr int kPenWidthPx = 2;

    DrawingBoard(Synth& synth, QWidget* parent = nullptr);
    const QImage& picture() const { return picture_; }
    void clearPicture();
    // Board coordinates (twips from the drawing area's top-left) of a widget position.
    static QPointF toBoard(const QPointF& widgetPos);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    static MouseButton buttonOf(Qt::MouseButton b);
    Synth& synth_;
    QImage picture_;
};

}  // namespace ks

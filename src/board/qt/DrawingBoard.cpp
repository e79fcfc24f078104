#include "board/qt/DrawingBoard.h"

#include <QMouseEvent>
#include <QPainter>

#include "ui/QtColour.h"
#include "ui/Twips.h"

namespace ks {

DrawingBoard::DrawingBoard(Synth& synth, QWidget* parent) : QWidget(parent), synth_(synth) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::CrossCursor);
    synth_.onBoardCleared = [this] { clearPicture(); };
}

void DrawingBoard::resizeEvent(QResizeEvent*) {
    const QSize area = size() - QSize(2 * kBorderPx, 2 * kBorderPx);
    if (picture_.size() == area) return;
    QImage bigger(area.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    bigger.fill(Qt::black);
    QPainter(&bigger).drawImage(0, 0, picture_);
    picture_ = bigger;
}

void DrawingBoard::clearPicture() {
    picture_.fill(Qt::black);
    update();
}

QPointF DrawingBoard::toBoard(const QPointF& pos) {
    return QPointF((pos.x() - kBorderPx) * kTwipsPerPixel, (pos.y() - kBorderPx) * kTwipsPerPixel);
}

MouseButton DrawingBoard::buttonOf(Qt::MouseButton b) {
    switch (b) {
        case Qt::LeftButton: return MouseButton::Left;
        case Qt::RightButton: return MouseButton::Right;
        case Qt::MiddleButton: return MouseButton::Middle;
        default: return MouseButton::Other;
    }
}

void DrawingBoard::mousePressEvent(QMouseEvent* e) {
    const QPointF b = toBoard(e->position());
    synth_.boardPress(buttonOf(e->button()), static_cast<float>(b.x()), static_cast<float>(b.y()));
}

void DrawingBoard::mouseMoveEvent(QMouseEvent* e) {
    const QPointF b = toBoard(e->position());
    if (synth_.pen.drawing == -1) {
        // Whole pixels as the pointer reports them; the line is clipped to the picture.
        const QPointF from(synth_.pen.currentX / kTwipsPerPixel, synth_.pen.currentY / kTwipsPerPixel);
        const QPointF to(b.x() / kTwipsPerPixel, b.y() / kTwipsPerPixel);
        QPainter p(&picture_);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QPen(toQColor(synth_.pen.colour), kPenWidthPx, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(from, to);
        p.end();
        const int pad = kPenWidthPx + 1;
        update(QRectF(from, to).normalized().toAlignedRect().adjusted(-pad, -pad, pad, pad)
                   .translated(kBorderPx, kBorderPx));
    }
    synth_.boardMove(static_cast<float>(b.x()), static_cast<float>(b.y()));
}

void DrawingBoard::mouseReleaseEvent(QMouseEvent* e) { synth_.boardRelease(buttonOf(e->button())); }

void DrawingBoard::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    // Sunken 2-pixel border.
    p.fillRect(rect(), QColor(160, 160, 160));
    p.fillRect(QRect(0, 0, width() - 1, 1), QColor(105, 105, 105));
    p.fillRect(QRect(0, 0, 1, height() - 1), QColor(105, 105, 105));
    p.fillRect(QRect(1, 1, width() - 3, 1), Qt::black);
    p.fillRect(QRect(1, 1, 1, height() - 3), Qt::black);
    p.fillRect(QRect(0, height() - 1, width(), 1), Qt::white);
    p.fillRect(QRect(width() - 1, 0, 1, height()), Qt::white);
    p.setClipRect(e->rect());
    p.drawImage(kBorderPx, kBorderPx, picture_);
}

}  // namespace ks

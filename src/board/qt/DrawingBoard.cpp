#include "board/qt/DrawingBoard.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "ui/QtColour.h"
#include "ui/Twips.h"

namespace ks {

DrawingBoard::DrawingBoard(Synth& synth, QWidget* parent) : QWidget(parent), synth_(synth) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::CrossCursor);
    fitPicture();
    synth_.onBoardCleared = [this] { clearPicture(); };
}

QSize DrawingBoard::areaSize() const {
    return (size() - QSize(2 * kBorderPx, 2 * kBorderPx)).expandedTo(QSize(1, 1));
}

void DrawingBoard::fitPicture() {
    // Never less than a pixel of picture to a pixel of board: a window drawn smaller than that
    // to fit a small screen keeps its drawing whole, and a document keeps it at a ratio of 1 or more.
    const qreal dpr = std::max<qreal>(1.0, devicePixelRatioF());
    const QSize pixels = areaSize() * dpr;
    if (picture_.size() == pixels && picture_.devicePixelRatio() == dpr) return;
    QImage fitted(pixels, QImage::Format_RGB32);
    fitted.setDevicePixelRatio(dpr);
    fitted.fill(Qt::black);
    if (!picture_.isNull()) QPainter(&fitted).drawImage(0, 0, picture_);
    picture_ = fitted;
}

void DrawingBoard::resizeEvent(QResizeEvent*) { fitPicture(); }

void DrawingBoard::clearPicture() {
    picture_.fill(Qt::black);
    update();
}

void DrawingBoard::setPicture(const QImage& picture) {
    picture_ = picture.convertToFormat(QImage::Format_RGB32);
    fitPicture();
    update();
}

QPointF DrawingBoard::toBoard(const QPointF& pos) {
    return QPointF((std::floor(pos.x()) - kBorderPx) * kTwipsPerPixel,
                   (std::floor(pos.y()) - kBorderPx) * kTwipsPerPixel);
}

MouseButton DrawingBoard::buttonOf(Qt::MouseButton b) {
    switch (b) {
        case Qt::LeftButton: return MouseButton::Left;
        case Qt::RightButton: return MouseButton::Right;
        case Qt::MiddleButton: return MouseButton::Middle;
        default: return MouseButton::Other;
    }
}

void DrawingBoard::drawPenLine(const QPointF& fromTwips, const QPointF& toTwips) {
    if (fromTwips == toTwips) return;  // a pen that has not moved leaves no dot
    fitPicture();
    // Through the centres of the pointer's pixels; the picture clips what lies outside.
    const QPointF centre(0.5, 0.5);
    const QPointF from = fromTwips / kTwipsPerPixel + centre;
    const QPointF to = toTwips / kTwipsPerPixel + centre;
    QPainter p(&picture_);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(toQColor(synth_.pen.colour), kPenWidthPx, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(from, to);
    p.end();
    const int pad = kPenWidthPx + 1;
    const QRect dirty = QRectF(from, to).normalized().toAlignedRect().adjusted(-pad, -pad, pad, pad);
    update(dirty.translated(kBorderPx, kBorderPx).intersected(rect()));
}

void DrawingBoard::mousePressEvent(QMouseEvent* e) {
    const QPointF b = toBoard(e->position());
    synth_.boardPress(buttonOf(e->button()), static_cast<float>(b.x()), static_cast<float>(b.y()));
    if (e->button() == Qt::LeftButton) emit strokeStarted();
}

void DrawingBoard::mouseMoveEvent(QMouseEvent* e) {
    const QPointF b = toBoard(e->position());
    if (synth_.pen.drawing == -1) drawPenLine(QPointF(synth_.pen.currentX, synth_.pen.currentY), b);
    synth_.boardMove(static_cast<float>(b.x()), static_cast<float>(b.y()));
}

void DrawingBoard::mouseReleaseEvent(QMouseEvent* e) {
    synth_.boardRelease(buttonOf(e->button()));
    if (e->button() == Qt::LeftButton) emit strokeFinished();
}

void DrawingBoard::paintEvent(QPaintEvent* e) {
    fitPicture();
    QPainter p(this);
    p.setClipRect(e->rect());
    // Sunken 2-pixel border: dark above and to the left, light below and to the right.
    p.fillRect(rect(), QColor(192, 192, 192));
    p.fillRect(QRect(0, 0, width() - 1, 1), QColor(128, 128, 128));
    p.fillRect(QRect(0, 0, 1, height() - 1), QColor(128, 128, 128));
    p.fillRect(QRect(1, 1, width() - 3, 1), Qt::black);
    p.fillRect(QRect(1, 1, 1, height() - 3), Qt::black);
    p.fillRect(QRect(0, height() - 1, width(), 1), Qt::white);
    p.fillRect(QRect(width() - 1, 0, 1, height()), Qt::white);
    p.drawImage(kBorderPx, kBorderPx, picture_);
}

}  // namespace ks

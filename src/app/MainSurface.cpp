#include "app/MainSurface.h"

#include <QPaintEvent>
#include <QPainter>

#include "ui/Twips.h"

// The pictures live in a static library; make sure its resources are linked in.
static void initAssets() { Q_INIT_RESOURCE(assets); }

namespace ks {
namespace {

const QColor kWindowColour(128, 0, 0);   // seen only where the picture does not reach
const QColor kGuideGrey(224, 224, 224);

struct Segment {
    int x1, y1, x2, y2;  // twips
};

void drawSegments(QPainter& p, std::initializer_list<Segment> segments) {
    for (const auto& s : segments) p.drawLine(px(s.x1), px(s.y1), px(s.x2), px(s.y2));
}

// A rectangle whose outline runs along the given twip coordinates.
QRect box(int x1, int y1, int x2, int y2) { return QRect(px(x1), px(y1), px(x2) - px(x1), px(y2) - px(y1)); }

QPen pen(QColor colour, int width) { return QPen(colour, width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin); }

// Guide lines first so that the black frame stays whole where they meet it.
void drawGrid(QPainter& p) {
    p.setPen(pen(kGuideGrey, 1));
    for (int y : {600, 1080, 1560, 2280, 2880, 3480, 4080, 4680, 5280, 5880, 6480, 7080, 7680, 8280, 8880, 9480,
                  10080})
        drawSegments(p, {{6240, y, 14160, y}});
    p.setPen(pen(Qt::black, 3));
    p.drawRect(box(6240, 240, 14160, 10440));
    for (int y : {2040, 3240, 4440, 5640, 6840, 8040, 9240}) drawSegments(p, {{6240, y, 14160, y}});
}

void drawMainPanel(QPainter& p) {
    // Outline stepping around the logo, and the divider under the tempo slider.
    p.setPen(pen(Qt::black, 3));
    const QPoint outline[] = {{px(240), px(960)},   {px(240), px(10440)}, {px(5760), px(10440)},
                              {px(5760), px(240)},  {px(3360), px(240)},  {px(3360), px(960)}};
    p.drawPolygon(outline, 6);
    drawSegments(p, {{240, 3480, 5760, 3480}});

    // Frame around the scopes.
    p.setPen(pen(Qt::black, 4));
    drawSegments(p, {{360, 1200, 4680, 1200}});
    p.setPen(pen(Qt::black, 5));
    drawSegments(p, {{360, 1200, 360, 2520}, {2400, 1200, 2400, 2520}, {4680, 1200, 4680, 2520}});

    // Thin boxes and rules.
    p.setPen(pen(Qt::black, 1));
    const QPoint bracket[] = {{px(3480), px(960)}, {px(3480), px(720)}, {px(5640), px(720)},
                              {px(5640), px(2880)}, {px(960), px(2880)}};
    p.drawPolyline(bracket, 5);
    drawSegments(p, {{360, 3360, 5640, 3360}});
    p.setBrush(Qt::NoBrush);
    for (const QRect& r : {box(480, 3600, 3960, 3960), box(480, 9360, 5520, 10320), box(5880, 240, 6120, 8880),
                           box(5880, 9480, 6120, 10440)})
        p.drawRect(r);
}

}  // namespace

MainSurface::MainSurface(QWidget* parent) : QWidget(parent) {
    initAssets();
    background_.load(":/assets/background.png");
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void MainSurface::compose(qreal dpr) {
    composed_ = QPixmap(size() * dpr);
    composed_.setDevicePixelRatio(dpr);
    QPainter p(&composed_);
    p.fillRect(rect(), kWindowColour);
    if (!background_.isNull()) {
        // A picture drawn at more than one device pixel per pixel stays crisp, not smeared.
        p.drawPixmap(0, 0, background_);
    }
    drawMainPanel(p);
    drawGrid(p);
}

QRect MainSurface::gridArea() { return box(6240, 240, 14160, 10440).adjusted(-1, -1, 2, 2); }  // and the 3-pixel frame

void MainSurface::paintEvent(QPaintEvent* e) {
    const qreal dpr = devicePixelRatioF();
    if (composed_.isNull() || composed_.devicePixelRatio() != dpr || composed_.size() != size() * dpr) compose(dpr);
    QPainter p(this);
    for (const QRect& r : e->region()) p.drawPixmap(r, composed_, QRectF(QPointF(r.topLeft()) * dpr, QSizeF(r.size()) * dpr));
}

}  // namespace ks

#include "sound/qt/ScopeView.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "ui/QtColour.h"
#include "ui/Twips.h"

namespace ks {
namespace {
// User scales of the boxes, in twips per unit.
constexpr double kScopeXUnit = 6.875, kScopeYUnit = 5.1;
constexpr double kMeterXUnit = 24.75;

int toPixel(double twips) { return static_cast<int>(std::floor(twips / kTwipsPerPixel + 0.5)); }

// The meter line is ScopeView::kMeterPenWidth wide with round ends and centred on y = 0,
// so inside the box it shows as its lower half: rows 0 and 1, from x = 0 to two pixels
// past its end.
constexpr double kMeterHalfWidth = ScopeView::kMeterPenWidth / 2.0;

// The sunken two-pixel frame of a picture box.
void drawSunkenBorder(QPainter& p, const QRect& r) {
    const int l = r.left(), t = r.top(), rt = r.right(), b = r.bottom();
    p.setPen(QColor(128, 128, 128));
    p.drawLine(l, t, rt - 1, t);
    p.drawLine(l, t, l, b - 1);
    p.setPen(QColor(32, 32, 32));
    p.drawLine(l + 1, t + 1, rt - 2, t + 1);
    p.drawLine(l + 1, t + 1, l + 1, b - 2);
    p.setPen(QColor(255, 255, 255));
    p.drawLine(l, b, rt, b);
    p.drawLine(rt, t, rt, b);
    p.setPen(QColor(192, 192, 192));
    p.drawLine(l + 1, b - 1, rt - 1, b - 1);
    p.drawLine(rt - 1, t + 1, rt - 1, b - 1);
}

// Device pixels [floor(v * dpr), floor((v + 1) * dpr)) of logical pixel v.
int deviceStart(int v, qreal dpr) { return static_cast<int>(std::floor(v * dpr)); }
}  // namespace

ScopeView::ScopeView(const ScopeDisplay& display, DisplayBox box, QWidget* parent)
    : QWidget(parent), display_(display), box_(box) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QPoint ScopeView::scopePixel(int position, float y) {
    return QPoint(toPixel(position * kScopeXUnit), toPixel(static_cast<double>(y) * kScopeYUnit));
}

int ScopeView::meterLength(int value) { return toPixel(value * kMeterXUnit); }

QColor ScopeView::background() const {
    return isScope() ? toQColor(colours::scopeBackground) : QColor(Qt::black);
}

QRect ScopeView::Picture::bounds() const {
    if (meterDrawn) {
        const int reach = static_cast<int>(std::ceil(kMeterHalfWidth));
        return QRect(QPoint(-reach, -reach), QPoint(std::max(meterLength, 0) + reach, reach));
    }
    QRect r;
    for (const QPoint& p : points) r |= QRect(p, QSize(1, 1));
    return r;
}

ScopeView::Picture ScopeView::current() const {
    Picture pic;
    if (isScope()) {
        const auto& s = display_.scope(box_);
        pic.points.reserve(static_cast<size_t>(s.points));
        for (int i = 0; i < s.points; ++i) pic.points.push_back(scopePixel(i, s.y[static_cast<size_t>(i)]));
    } else {
        const auto& m = display_.meter(box_);
        pic.meterDrawn = m.drawn;
        pic.meterLength = meterLength(m.value);
        pic.meterColour = toQColor(m.colour);
    }
    return pic;
}

void ScopeView::refresh() {
    Picture latest = current();
    if (refreshed_ && latest == shown_) return;
    // Only where the old or the new picture lies needs painting again.
    const QRect changed = (refreshed_ ? shown_.bounds() | latest.bounds() : QRect(0, 0, width(), height()))
                              .translated(kBorder, kBorder) & area();
    shown_ = std::move(latest);
    refreshed_ = true;
    if (!changed.isEmpty()) update(changed);
}

void ScopeView::prepare(qreal dpr) {
    if (frame_.devicePixelRatio() == dpr && frame_.size() == size() * dpr) return;
    frame_ = QPixmap(size() * dpr);
    frame_.setDevicePixelRatio(dpr);
    frame_.fill(background());
    QPainter p(&frame_);
    drawSunkenBorder(p, rect());
    const QRect a = area();
    canvas_ = QImage(QSize(deviceStart(a.width(), dpr), deviceStart(a.height(), dpr)), QImage::Format_RGB32);
    canvas_.setDevicePixelRatio(dpr);
    canvasHolds_ = false;
    meterLines_.clear();
}

// Points are set straight into the pixels: a few hundred a frame, no painter needed.
void ScopeView::plot(const std::vector<QPoint>& points, QRgb colour) {
    const qreal dpr = canvas_.devicePixelRatio();
    const int w = canvas_.width(), h = canvas_.height();
    auto* bits = canvas_.bits();
    const auto stride = canvas_.bytesPerLine();
    for (const QPoint& pt : points) {
        const int x0 = deviceStart(pt.x(), dpr), x1 = deviceStart(pt.x() + 1, dpr);
        const int y0 = deviceStart(pt.y(), dpr), y1 = deviceStart(pt.y() + 1, dpr);
        for (int y = std::max(y0, 0); y < std::min(y1, h); ++y) {
            auto* row = reinterpret_cast<QRgb*>(bits + y * stride);
            for (int x = std::max(x0, 0); x < std::min(x1, w); ++x) row[x] = colour;
        }
    }
}

void ScopeView::render() {
    if (canvasHolds_ && rendered_ == shown_) return;
    if (isScope() && canvasHolds_) {
        // The canvas is the background and the old points: those go, the new ones come.
        plot(rendered_.points, background().rgb());
        plot(shown_.points, toQColor(colours::green).rgb());
    } else if (isScope()) {
        canvas_.fill(background());
        plot(shown_.points, toQColor(colours::green).rgb());
    } else if (!shown_.meterDrawn) {
        canvas_.fill(background());
    } else {
        const quint64 key = (static_cast<quint64>(shown_.meterColour.rgba()) << 32) |
                            static_cast<quint32>(shown_.meterLength);
        auto line = meterLines_.constFind(key);
        if (line == meterLines_.constEnd()) {
            if (meterLines_.size() >= kMeterLinesKept) meterLines_.clear();
            canvas_.fill(background());
            {
                QPainter p(&canvas_);
                p.setPen(QPen(shown_.meterColour, kMeterPenWidth, Qt::SolidLine, Qt::RoundCap));
                p.drawLine(QPointF(0, 0), QPointF(shown_.meterLength, 0));
                if (shown_.meterLength == 0) {
                    // A line of no length still leaves its round end behind.
                    p.setPen(Qt::NoPen);
                    p.setBrush(shown_.meterColour);
                    p.drawEllipse(QPointF(0, 0), kMeterHalfWidth, kMeterHalfWidth);
                }
            }
            line = meterLines_.insert(key, canvas_.copy());
        } else {
            canvas_ = *line;  // shared until the canvas is next written
        }
    }
    rendered_ = shown_;
    canvasHolds_ = true;
}

void ScopeView::paintEvent(QPaintEvent* e) {
    if (!refreshed_) {
        shown_ = current();
        refreshed_ = true;
    }
    prepare(devicePixelRatioF());
    render();
    QPainter p(this);
    // A frame's repaint lies inside the drawing area: the border is only copied when exposed.
    const QRegion border = e->region().subtracted(area());
    if (!border.isEmpty()) {
        p.setClipRegion(border);
        p.drawPixmap(0, 0, frame_);
    }
    p.setClipRegion(e->region() & area());
    p.drawImage(area().topLeft(), canvas_);
}

}  // namespace ks

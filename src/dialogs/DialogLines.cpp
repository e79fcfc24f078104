/*
 * Stores decorative polylines, converted once from twips to pixels, and paints them in the order
 * they were added, each with its own width and colour.
 */
#include "dialogs/DialogLines.h"

#include <QPainter>
#include <QPen>

#include "ui/Twips.h"

namespace ks {

void DialogLines::add(std::initializer_list<QPoint> twipsPoints, int widthPx, QColor colour) {
    Path path{{}, widthPx, colour};
    for (const QPoint& t : twipsPoints) path.points.emplace_back(px(t.x()), px(t.y()));
    paths_.push_back(std::move(path));
}

void DialogLines::paint(QPainter& painter) const {
    painter.save();
    // With antialiasing off, one-pixel lines stay on whole pixels; save and restore keep the pen
    // and this hint from leaking to the caller.
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (const Path& path : paths_) {
        // Thin lines end square so corners close; wide ones round, as a wide pen draws.
        const bool thin = path.width <= 1;
        painter.setPen(QPen(path.colour, path.width, Qt::SolidLine, thin ? Qt::SquareCap : Qt::RoundCap,
                            thin ? Qt::MiterJoin : Qt::RoundJoin));
        painter.drawPolyline(path.points.data(), static_cast<int>(path.points.size()));
    }
    painter.restore();
}

}  // namespace ks

#pragma once
#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>

namespace ks {

// Where a dialog of the given outer size goes beside the main window's outer frame,
// top edges level, wholly inside `available`: to the right when it fits there, else to
// the left; nothing when it fits on neither side (the window manager places it then).
std::optional<QPoint> besideWindow(const QRect& mainFrame, const QSize& dialogFrame, const QRect& available);

}  // namespace ks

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

// Where the help dialog goes so that it hides nothing its buttons reveal: beside the main
// window where there is room, else beside `grid` (the sequencer grid's screen rectangle while
// the window is wide, empty while it is narrow), over the rest of the window, top edges level
// with the window's; nothing when neither fits (the window manager places it then).
std::optional<QPoint> helpPlacement(const QRect& mainFrame, const QRect& grid, const QSize& dialogFrame,
                                    const QRect& available);

}  // namespace ks

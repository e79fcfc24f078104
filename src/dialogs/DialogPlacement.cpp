/*
 * Finds a dialog's top-left corner beside the main window, trying the right side first and then
 * the left; helpPlacement tries the same beside the sequencer grid.
 */
#include "dialogs/DialogPlacement.h"

#include <algorithm>

namespace ks {

std::optional<QPoint> besideWindow(const QRect& mainFrame, const QSize& dialog, const QRect& available) {
    if (dialog.width() > available.width() || dialog.height() > available.height()) return std::nullopt;
    // Level with the main window's top, moved up or down only as far as the screen needs.
    const int top = std::clamp(mainFrame.top(), available.top(), available.bottom() + 1 - dialog.height());
    const int right = mainFrame.right() + 1;
    if (right + dialog.width() <= available.right() + 1) return QPoint(right, top);
    const int left = mainFrame.left() - dialog.width();
    if (left >= available.left()) return QPoint(left, top);
    return std::nullopt;
}

std::optional<QPoint> helpPlacement(const QRect& mainFrame, const QRect& grid, const QSize& dialog,
                                    const QRect& available) {
    if (const auto beside = besideWindow(mainFrame, dialog, available)) return beside;
    if (grid.isEmpty()) return std::nullopt;
    return besideWindow(QRect(grid.left(), mainFrame.top(), grid.width(), mainFrame.height()), dialog, available);
}

}  // namespace ks

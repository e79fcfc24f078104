// Where the help dialog goes beside the main window (the window itself: tests/document/window).
#include <gtest/gtest.h>

#include "dialogs/DialogPlacement.h"

using namespace ks;

TEST(DialogPlacement, RightWhenThereIsRoomElseLeftElseTheWindowManagers) {
    const QRect screen(0, 0, 1280, 800);
    const QSize dialog(408, 520);
    struct Case { const char* what; QRect main; std::optional<QPoint> expected; };
    const Case cases[] = {
        {"room on the right", QRect(100, 50, 404, 760), QPoint(504, 50)},
        {"exactly enough room on the right", QRect(0, 0, 872, 700), QPoint(872, 0)},
        {"no room right, room left", QRect(800, 40, 404, 760), QPoint(392, 40)},
        {"room on neither side", QRect(300, 40, 964, 760), std::nullopt},
        {"window low on the screen: the dialog moves up to stay on it", QRect(10, 600, 404, 760), QPoint(414, 280)},
        {"window above the screen's top", QRect(10, -30, 404, 760), QPoint(414, 0)},
        {"dialog taller than the screen", QRect(10, 0, 404, 300), std::nullopt},
    };
    for (const Case& c : cases) {
        const QSize size = std::string(c.what) == "dialog taller than the screen" ? QSize(408, 900) : dialog;
        EXPECT_EQ(besideWindow(c.main, size, screen), c.expected) << c.what;
    }
    // A second screen to the right of the first: positions are the desktop's.
    EXPECT_EQ(besideWindow(QRect(1300, 0, 404, 700), dialog, QRect(1280, 0, 1280, 800)), QPoint(1704, 0));
}

// The help dialog: beside the window, else beside the grid (over the window's main panel),
// else the window manager's. Screens of a netbook, a laptop and a desktop; the window narrow
// (404 pixels outer) or wide (964 outer, the grid from 419 to 950 of it, screen positions).
TEST(DialogPlacement, HelpGoesBesideTheWindowElseBesideTheGridElseTheWindowManagerPlacesIt) {
    const QSize dialog(408, 520);
    auto wideAt = [](int left, int top) { return QRect(left, top, 964, 740); };
    auto gridOf = [](const QRect& wide) { return QRect(wide.left() + 419, wide.top() + 40, 532, 690); };
    struct Case {
        const char* what;
        QRect screen, main, grid;
        std::optional<QPoint> expected;
    };
    const QRect netbook(0, 0, 1024, 600), laptop(0, 0, 1280, 800), desktop(0, 0, 1920, 1080);
    const Case cases[] = {
        {"narrow window, room on the right", laptop, QRect(0, 0, 404, 740), QRect(), QPoint(404, 0)},
        {"wide window on a wide screen: right of it", desktop, wideAt(100, 20), gridOf(wideAt(100, 20)),
         QPoint(1064, 20)},
        {"wide window on a wide screen, at its right edge: left of it", desktop, wideAt(956, 20),
         gridOf(wideAt(956, 20)), QPoint(548, 20)},
        {"wide window at the laptop's left edge: over the main panel, beside the grid", laptop, wideAt(0, 0),
         gridOf(wideAt(0, 0)), QPoint(11, 0)},
        {"wide window in the middle of the laptop: beside the grid", laptop, wideAt(200, 30), gridOf(wideAt(200, 30)),
         QPoint(211, 30)},
        {"wide window partly off the screen's left: right of it", laptop, wideAt(-100, 0), gridOf(wideAt(-100, 0)),
         QPoint(864, 0)},
        {"netbook, wide window at its left edge: beside the grid", netbook, wideAt(0, 0), gridOf(wideAt(0, 0)),
         QPoint(11, 0)},
        {"netbook, no room beside the window or the grid: the window manager's", netbook, wideAt(-50, 0),
         gridOf(wideAt(-50, 0)), std::nullopt},
        {"narrow window with no room beside it: the window manager's", QRect(0, 0, 800, 600), QRect(200, 0, 404, 600),
         QRect(), std::nullopt},
    };
    for (const Case& c : cases) {
        const auto where = helpPlacement(c.main, c.grid, dialog, c.screen);
        EXPECT_EQ(where, c.expected) << c.what;
        if (!where) continue;
        const QRect placed(*where, dialog);
        EXPECT_TRUE(c.screen.contains(placed)) << c.what;
        EXPECT_FALSE(placed.intersects(c.grid)) << c.what << ": over the grid";
    }
}

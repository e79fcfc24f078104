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

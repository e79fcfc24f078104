// The help dialog opens beside the main window, not over it, and stays on the screen
// (a 1280 x 800 screen: see main.cpp).
#include <QPushButton>
#include <QScreen>

#include "DocumentWindow.h"
#include "app/MainSurface.h"
#include "dialogs/DialogHelp.h"

using namespace ks;

class HelpBeside : public test::WindowFixture {};

TEST_F(HelpBeside, OpensToTheRightOfTheNarrowWindowAndToTheLeftAtTheScreensRightEdge) {
    const QRect available = form->screen()->availableGeometry();
    ASSERT_GE(available.width(), 1280);
    form->move(available.topLeft());
    form->showHelp();
    DialogHelp* help = form->helpDialog();
    EXPECT_GE(help->frameGeometry().left(), form->frameGeometry().right()) << "beside, not over the window";
    EXPECT_TRUE(available.contains(help->frameGeometry())) << "on the screen";
    help->hide();

    form->move(available.right() + 1 - form->frameGeometry().width(), available.top());
    form->showHelp();
    EXPECT_LE(help->frameGeometry().right(), form->frameGeometry().left());
    EXPECT_TRUE(available.contains(help->frameGeometry()));

    // While it is open, a second request leaves it where the person put it.
    help->move(available.topLeft() + QPoint(5, 5));
    form->showHelp();
    EXPECT_EQ(help->pos(), available.topLeft() + QPoint(5, 5));
}

// No room beside the wide window: the dialog goes over the main panel, beside the grid.
TEST_F(HelpBeside, WideWindowWithoutRoomBesideItPutsTheDialogBesideTheGrid) {
    const QRect available = form->screen()->availableGeometry();
    form->setWide(true);
    form->move(available.left() + 200, available.top());
    form->showHelp();
    DialogHelp* help = form->helpDialog();
    const QRect grid(form->surface()->mapToGlobal(MainSurface::gridArea().topLeft()), MainSurface::gridArea().size());
    EXPECT_FALSE(help->frameGeometry().intersects(grid)) << "the grid stays in view";
    EXPECT_TRUE(available.contains(help->frameGeometry()));
}

// The help's own ">" widens the window under it: the dialog moves off the grid it revealed,
// and stays on the screen. Once out of the way, widening again leaves it where it is.
TEST_F(HelpBeside, ItsOwnWideningButtonMovesItOffTheRevealedGrid) {
    const QRect available = form->screen()->availableGeometry();
    form->move(available.topLeft());
    form->showHelp();
    DialogHelp* help = form->helpDialog();
    ASSERT_GE(help->frameGeometry().left(), form->frameGeometry().right()) << "right of the narrow window";

    auto* widen = help->findChild<QPushButton*>("Command2");
    ASSERT_NE(widen, nullptr);
    QTest::mouseClick(widen, Qt::LeftButton);
    ASSERT_TRUE(form->isWide());
    const QRect grid(form->surface()->mapToGlobal(MainSurface::gridArea().topLeft()), MainSurface::gridArea().size());
    EXPECT_FALSE(help->frameGeometry().intersects(grid)) << "the grid it revealed is in view";
    EXPECT_TRUE(available.contains(help->frameGeometry()));
    EXPECT_TRUE(help->isVisible());

    const QPoint placed = help->pos();
    QTest::mouseClick(widen, Qt::LeftButton);
    EXPECT_EQ(help->pos(), placed);
}

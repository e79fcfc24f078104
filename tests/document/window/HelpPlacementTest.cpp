// The help dialog opens beside the main window, not over it, and stays on the screen
// (a 1280 x 800 screen: see main.cpp).
#include <QScreen>

#include "DocumentWindow.h"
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

TEST_F(HelpBeside, WideWindowLeavesNoRoomAndTheWindowManagerPlacesIt) {
    const QRect available = form->screen()->availableGeometry();
    form->setWide(true);
    form->move(available.left() + 200, available.top());
    form->showHelp();
    DialogHelp* help = form->helpDialog();
    EXPECT_FALSE(help->testAttribute(Qt::WA_Moved)) << "no position of ours";
}

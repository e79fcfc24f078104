// The main window on the screen of this run (1920 x 1080 pixels at QT_SCALE_FACTOR 1, 1.5 or 2,
// or 1024 x 600 at 1): wholly on the screen, wide or narrow, at the desktop's scale where that
// fits and else at the largest that does, its layout the same, only smaller; the help window
// beside it at the same scale; drawing, the keys and a saved drawing working as at any scale.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QMenuBar>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <memory>

#include "../support/EventWaits.h"
#include "app/Form1.h"
#include "app/MainSurface.h"
#include "app/ScreenFit.h"
#include "app/DocumentFeature.h"
#include "document/DocumentFile.h"
#include "board/qt/DrawingBoard.h"
#include "dialogs/DialogHelp.h"
#include "engine/Synth.h"
#include "keyboard/qt/KeyboardPicture.h"
#include "sound/sdl/SdlAudioDevice.h"
#include "ui/Twips.h"

using namespace ks;

namespace {

double desktopScale() {
    bool ok = false;
    const double s = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&ok);
    return ok && s > 0 ? s : 1.0;
}

// The real window as the program starts it: loaded, kept on its screen, shown.
class ScreenFitWindow : public ::testing::Test {
protected:
    void SetUp() override {
        synth = std::make_unique<Synth>(std::make_unique<SdlAudioDevice>());
        form = std::make_unique<Form1>(*synth);
        form->terminate = [] {};
        ASSERT_TRUE(form->load());
        form->keepOnScreen();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    void TearDown() override {
        form.reset();
        synth.reset();
    }
    static void runFor(int ms) { QTest::qWait(ms); }
    QScreen* screen() const { return form->screen(); }
    double factor() const { return form->screenFit()->factor(); }
    // Device pixels of the screen's available area and of the window with its frame.
    QSizeF availableDevice() const { return QSizeF(screen()->availableGeometry().size()) * factor(); }
    QSizeF outerDevice() const { return QSizeF(form->frameGeometry().size()) * factor(); }
    void expectWhollyOnTheScreen(const char* when) {
        EXPECT_TRUE(screen()->availableGeometry().contains(form->frameGeometry()))
            << when << ": the window " << form->frameGeometry().width() << "x" << form->frameGeometry().height() << "+"
            << form->frameGeometry().x() << "+" << form->frameGeometry().y() << " on "
            << screen()->availableGeometry().width() << "x" << screen()->availableGeometry().height();
    }

    std::unique_ptr<Synth> synth;
    std::unique_ptr<Form1> form;
};

}  // namespace

TEST_F(ScreenFitWindow, FitsItsScreenAtTheDesktopsScaleOrTheLargestThatFits) {
    // The screen's pixels, whatever the scale.
    const QSize pixels = qEnvironmentVariable("KS_SCREEN", "1920x1080") == "1024x600" ? QSize(1024, 600) : QSize(1920, 1080);
    ASSERT_NEAR(screen()->geometry().width() * factor(), pixels.width(), 2);
    ASSERT_NEAR(screen()->geometry().height() * factor(), pixels.height(), 2);
    EXPECT_DOUBLE_EQ(form->screenFit()->desktopFactor(), desktopScale());
    form->setWide(true);
    runFor(50);
    expectWhollyOnTheScreen("wide");
    const QSizeF frame = QSizeF(form->frameGeometry().size() - form->geometry().size()) * factor();
    const QSizeF atDesktop = QSizeF(form->size()) * desktopScale() + frame;
    const QSizeF room(pixels);
    if (atDesktop.width() <= room.width() && atDesktop.height() <= room.height()) {
        EXPECT_DOUBLE_EQ(factor(), desktopScale()) << "it fits at the desktop's scale, which stays";
    } else {
        EXPECT_LT(factor(), desktopScale());
        // The largest: the window fills the room in height or width to within two device pixels.
        EXPECT_TRUE(outerDevice().height() + 2 > availableDevice().height() ||
                    outerDevice().width() + 2 > availableDevice().width())
            << outerDevice().width() << "x" << outerDevice().height() << " at " << factor();
    }
    EXPECT_DOUBLE_EQ(form->windowHandle()->devicePixelRatio(), factor());
    form->setWide(false);
    runFor(50);
    expectWhollyOnTheScreen("narrow");
}

// The same layout, only smaller: every logical size and place as at scale 1, the picture of the
// window that many device pixels at the window's scale.
TEST_F(ScreenFitWindow, TheLayoutIsTheSameOnlySmaller) {
    form->setWide(true);
    runFor(50);
    EXPECT_EQ(form->surface()->size(), QSize(Form1::kWideClientWidth, Form1::kClientHeight));
    EXPECT_EQ(form->board()->geometry(), twipsRect(480, 4080, 5055, 5055));
    EXPECT_EQ(form->keys()->geometry(), twipsRect(480, 3600, 1335, 375));
    const QImage shot = form->grab().toImage();
    EXPECT_NEAR(shot.width(), form->width() * factor(), 1.0);
    EXPECT_NEAR(shot.height(), form->height() * factor(), 1.0);
}

TEST_F(ScreenFitWindow, TheHelpWindowBesideItIsOnTheScreenAtTheSameScale) {
    form->showHelp();
    DialogHelp* help = form->helpDialog();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(help));
    EXPECT_DOUBLE_EQ(help->windowHandle()->devicePixelRatio(), form->windowHandle()->devicePixelRatio());
    EXPECT_EQ(help->size(), QSize(DialogHelp::kClientWidth, DialogHelp::kClientHeight));
    EXPECT_TRUE(screen()->availableGeometry().contains(help->frameGeometry()));
    EXPECT_FALSE(help->frameGeometry().intersects(form->frameGeometry())) << "beside, not over it";
}

// Pointer and keys go through the scaled window as at any scale: a stroke across the board at
// 2400 twips writes decay 12 into every step; Z on the keyboard picture plays.
TEST_F(ScreenFitWindow, DrawingAndTheKeysWorkAtTheScale) {
    QWindow* window = form->windowHandle();
    auto at = [&](int xTwips, int yTwips) {
        return form->board()->mapTo(form.get(), QPoint(DrawingBoard::kBorderPx + xTwips / 15, DrawingBoard::kBorderPx + yTwips / 15));
    };
    QTest::mousePress(window, Qt::LeftButton, {}, at(0, 2400));
    for (int x = 0; x <= 4950; x += 75) QTest::mouseMove(window, at(x, 2400));
    QTest::mouseRelease(window, Qt::LeftButton, {}, at(4950, 2400));
    for (int i = 0; i < 32; ++i) EXPECT_EQ(synth->panel.slider1[i].value(), 12) << "step " << i;

    QTest::mouseClick(window, Qt::LeftButton, {}, form->keys()->mapTo(form.get(), QPoint(5, 5)));
    ASSERT_TRUE(form->keys()->hasFocus());
    QTest::keyPress(window, Qt::Key_Z);
    EXPECT_EQ(synth->panel.Pickeys.colour(), colours::green);
    QTest::keyRelease(window, Qt::Key_Z);
}

// A drawing made in the window at its scale is saved whole and opens again: never at less than
// a pixel of picture to a pixel of board, which a document needs, however small the window is drawn.
TEST_F(ScreenFitWindow, ADrawingSavedAtTheScaleOpensAgain) {
    QWindow* window = form->windowHandle();
    auto at = [&](int xTwips, int yTwips) {
        return form->board()->mapTo(form.get(), QPoint(DrawingBoard::kBorderPx + xTwips / 15, DrawingBoard::kBorderPx + yTwips / 15));
    };
    QTest::mousePress(window, Qt::LeftButton, {}, at(300, 300));
    for (int i = 1; i <= 20; ++i) QTest::mouseMove(window, at(300 + 200 * i, 300 + 150 * i));
    QTest::mouseRelease(window, Qt::LeftButton, {}, at(4300, 3300));
    const QImage drawn = form->board()->picture();
    EXPECT_GE(drawn.devicePixelRatio(), 1.0);
    EXPECT_NEAR(drawn.devicePixelRatio(), std::max(1.0, form->board()->devicePixelRatioF()), 0.01);
    QTemporaryDir dir;
    const QString path = dir.filePath("drawn.ksynth");
    ASSERT_TRUE(form->documents()->saveDocumentTo(path));
    const DocumentReadResult read = readDocumentFile(path);
    ASSERT_TRUE(read.ok()) << read.reason.toStdString();
    EXPECT_EQ(read.document->board, drawn);
    form->cmdnew_Click();
    ASSERT_NE(form->board()->picture(), drawn);
    ASSERT_TRUE(form->documents()->openDocumentFile(path));
    EXPECT_EQ(form->board()->picture(), drawn);
}

// The scale from the sizes, in the screen's logical pixels at its factor now.
TEST(FittingFactor, IsTheDesktopsWhereItFitsElseTheLargestThatDoes) {
    const QSizeF window(958, 728);
    const struct {
        const char* what;
        double current, desktop;
        QSizeF frame, available;
        double expected;
    } cases[] = {
        {"fits at 1", 1, 1, {0, 0}, {1920, 1080}, 1},
        {"fits at 1 with a frame", 1, 1, {6, 40}, {1920, 1040}, 1},
        {"too tall at 2: 1080 / 728", 2, 2, {0, 0}, {960, 540}, 1080.0 / 728},
        {"too tall at 1.5", 1.5, 1.5, {0, 0}, {1280, 720}, 1080.0 / 728},
        {"a frame of 37 device pixels", 2, 2, {0, 18.5}, {960, 540}, (1080.0 - 37) / 728},
        {"a panel of 64", 2, 2, {0, 0}, {960, 508}, (1080.0 - 64) / 728},
        {"already fitted: the same again", 1080.0 / 728, 2, {0, 0}, {1920 / (1080.0 / 728), 728}, 1080.0 / 728},
        {"a larger screen lets it grow back", 1, 2, {0, 0}, {2560, 1600}, 2},
        {"too narrow", 1, 1, {0, 0}, {800, 1000}, 800.0 / 958},
        {"no room at all: no measure", 2, 2, {0, 40}, {960, 30}, 2},
        {"an empty area: no measure", 2, 2, {0, 0}, {0, 0}, 2},
    };
    for (const auto& c : cases) {
        const double f = fittingFactor(c.current, c.desktop, window, c.frame, c.available);
        EXPECT_NEAR(f, c.expected, 1.0 / 728) << c.what;
        // Whatever it gives, the window's rounded device size is in the room.
        if (c.available.width() > c.frame.width() && c.available.height() > c.frame.height()) {
            EXPECT_LE(std::round(window.height() * f), std::floor((c.available.height() - c.frame.height()) * c.current + 1e-6))
                << c.what;
            EXPECT_LE(std::round(window.width() * f), std::floor((c.available.width() - c.frame.width()) * c.current + 1e-6))
                << c.what;
        }
    }
}

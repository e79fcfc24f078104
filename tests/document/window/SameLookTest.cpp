// The same state always looks the same, whatever repaint led to it: the window as shown
// (what was painted last, widget by widget) against a fresh paint of everything, and the
// grid after pen strokes against the grid after saving and reopening them and after "<"
// then ">", pixel for pixel.
#include <QPushButton>
#include <QScreen>

#include "DocumentWindow.h"
#include "app/MainSurface.h"

using namespace ks;

namespace {
const QKeySequence kOpen("Ctrl+O"), kSave("Ctrl+S");

// Pixels where two pictures differ; every pixel when their sizes do.
int differingPixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return a.width() * a.height();
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    int n = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) n += x.pixel(col, row) != y.pixel(col, row);
    return n;
}
}  // namespace

class SameLook : public ks::test::DocumentWindow {
protected:
    void SetUp() override {
        DocumentWindow::SetUp();
        form->setWide(true);
    }
    // The client area as the screen shows it: what each widget painted last, in device pixels.
    // Its last logical pixel on the right stays out, as the grid's margin does: at a pixel ratio
    // of 2 the offscreen screen's last device column there is not always the window's own paint
    // (it changed with the tests that ran before: NewDocument.* then this one failed by it alone).
    QImage shown() {
        QApplication::processEvents();
        const QRect area(form->surface()->mapToGlobal(QPoint(0, 0)), form->surface()->size() - QSize(1, 0));
        return form->screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
    }
    // The client area once every widget has painted again, all in one pass.
    QImage repaintedAfresh() {
        form->surface()->repaint();
        return shown();
    }
    // Waits until the displays (the scopes, at display rate) show what the sound engine did.
    QImage settled() {
        EXPECT_TRUE(waitForSound(100));
        QImage last = shown();
        for (int i = 0; i < 100; ++i) {
            runFor(2 * Form1::kDisplayRefreshMs);
            QImage now = shown();
            if (now == last) return now;
            last = now;
        }
        ADD_FAILURE() << "the window kept changing";
        return last;
    }
    // The sequencer grid, right of the narrow window. A pixel's margin stays out: at a pixel
    // ratio of 2 the offscreen screen shows the window's edge half a pixel away.
    QImage grid(const QImage& client) {
        const qreal ratio = client.devicePixelRatio();
        const QRect area(Form1::kNarrowClientWidth, 1, Form1::kWideClientWidth - Form1::kNarrowClientWidth - 1,
                         Form1::kClientHeight - 2);
        return client.copy(QRect(area.topLeft() * ratio, area.size() * ratio));
    }
};

TEST_F(SameLook, TheGridLooksTheSameAfterStrokesAfterReopeningAndAfterNarrowingAndWidening) {
    EXPECT_EQ(differingPixels(settled(), repaintedAfresh()), 0) << "right after start-up";

    pickColour(0);  // grey: tones
    stroke({{300, 1005}, {1500, 1500}, {2400, 1005}, {4500, 2000}});
    pickColour(5);  // pink: volumes
    stroke({{200, 4000}, {2000, 2000}, {4000, 300}});
    const QImage afterStrokes = grid(shown());
    EXPECT_EQ(differingPixels(afterStrokes, grid(repaintedAfresh())), 0) << "after pen strokes";

    chooseFile(kSave, file("tune.ksynth"));
    chooseFile(kOpen, file("tune.ksynth"));
    EXPECT_EQ(differingPixels(grid(shown()), afterStrokes), 0) << "after saving and reopening";

    QTest::mouseClick(form->button("Command3"), Qt::LeftButton);  // "<"
    QTest::mouseClick(form->button("Command2"), Qt::LeftButton);  // ">"
    EXPECT_EQ(differingPixels(grid(shown()), afterStrokes), 0) << "after < then >";
    EXPECT_EQ(differingPixels(settled(), repaintedAfresh()), 0) << "at the end";
}

#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <algorithm>
#include <random>

#include "WindowFixture.h"
#include "board/qt/DrawingBoard.h"
#include "sequencer/PatternReset.h"
#include "ui/LampWidget.h"

using namespace ks;

namespace {

// The real window, driven through the platform's input path (QTest on the window handle),
// so the implicit mouse grab of a press on the board is what delivers moves and releases
// that happen beyond its edge.
class Board : public ks::test::WindowFixture {
protected:
    // Moves far outside the window are meant; QTest's warning about them is not.
    void SetUp() override {
        previousHandler = qInstallMessageHandler([](QtMsgType t, const QMessageLogContext& c, const QString& m) {
            if (!m.startsWith("Mouse event at")) previousHandler(t, c, m);
        });
        WindowFixture::SetUp();
    }
    void TearDown() override {
        WindowFixture::TearDown();
        qInstallMessageHandler(previousHandler);
    }
    static inline QtMessageHandler previousHandler = nullptr;

    // Window coordinates of a board position in twips (multiples of 15 are exact pixels).
    QPoint at(int xTwips, int yTwips) const {
        const QPoint local(DrawingBoard::kBorderPx + xTwips / 15, DrawingBoard::kBorderPx + yTwips / 15);
        return form->board()->mapTo(form.get(), local);
    }
    QWindow* window() const { return form->windowHandle(); }
    void press(Qt::MouseButton b, QPoint p) { QTest::mousePress(window(), b, {}, p); }
    void release(Qt::MouseButton b, QPoint p) { QTest::mouseRelease(window(), b, {}, p); }
    void moveTo(QPoint p) { QTest::mouseMove(window(), p); }
    // A left-button stroke from (x0, y) to (x1, y), one move per `step` twips.
    void stroke(int x0, int x1, int y, int step = 75) {
        press(Qt::LeftButton, at(x0, y));
        for (int x = x0; x != x1;) {
            x = x0 < x1 ? std::min(x + step, x1) : std::max(x - step, x1);
            moveTo(at(x, y));
        }
        release(Qt::LeftButton, at(x1, y));
    }
    void pickColour(int swatch) { QTest::mouseClick(form->lamp(QString("lblcolor(%1)").arg(swatch)), Qt::LeftButton); }

    std::vector<int> pattern() {
        std::vector<int> all;
        for (StepRow* row : synth->panel.stepRows())
            for (const Slider& s : *row) all.push_back(s.value());
        return all;
    }
    std::vector<int> startPattern() {
        ControlPanel fresh;
        for (int i = 0; i < kSteps; ++i) WriteStartColumn(fresh, i, 10);
        std::vector<int> all;
        for (StepRow* row : fresh.stepRows())
            for (const Slider& s : *row) all.push_back(s.value());
        return all;
    }
    // The device pixel at the centre of a logical pixel.
    static QPoint centre(int xPx, int yPx, qreal dpr) {
        return QPoint(static_cast<int>((xPx + 0.5) * dpr), static_cast<int>((yPx + 0.5) * dpr));
    }
    QColor grabbed(int xPx, int yPx) {
        const QImage shot = form->board()->grab().toImage();
        const qreal dpr = shot.devicePixelRatio();
        return shot.pixelColor(centre(DrawingBoard::kBorderPx + xPx, DrawingBoard::kBorderPx + yPx, dpr));
    }
    // The retained picture at a pixel of the drawing area, whatever its device pixel ratio.
    QColor pictured(int xPx, int yPx) {
        const QImage& pic = form->board()->picture();
        const qreal dpr = pic.devicePixelRatio();
        return pic.pixelColor(centre(xPx, yPx, dpr));
    }
    bool pictureIsBlack() {
        const QImage& pic = form->board()->picture();
        for (int y = 0; y < pic.height(); ++y)
            for (int x = 0; x < pic.width(); ++x)
                if ((pic.pixel(x, y) & 0xFFFFFF) != 0) return false;
        return true;
    }
};

}  // namespace

TEST_F(Board, SurfaceAndPaletteSitWhereTheyBelong) {
    DrawingBoard* board = form->board();
    EXPECT_EQ(board->objectName(), "Picdraw");
    EXPECT_EQ(board->geometry(), QRect(32, 272, 337, 337));  // 480, 4080, 5055 x 5055 twips
    EXPECT_EQ(board->cursor().shape(), Qt::CrossCursor);
    const qreal dpr = board->devicePixelRatioF();
    EXPECT_EQ(board->picture().size(), QSize(333, 333) * dpr) << "drawing area inside the 2-pixel border";
    EXPECT_EQ(board->picture().devicePixelRatio(), dpr);
    EXPECT_EQ(DrawingBoard::toBoard(QPointF(2, 2)), QPointF(0, 0));
    EXPECT_EQ(DrawingBoard::toBoard(QPointF(334.9, 334.5)), QPointF(4980, 4980));
    EXPECT_EQ(DrawingBoard::toBoard(QPointF(1.5, 0)), QPointF(-15, -30));

    const int left[8] = {600, 1200, 1800, 2400, 3600, 4200, 3000, 4800};
    for (int i = 0; i < 8; ++i) {
        LampWidget* swatch = form->lamp(QString("lblcolor(%1)").arg(i));
        ASSERT_NE(swatch, nullptr);
        EXPECT_EQ(swatch->geometry(), QRect(left[i] / 15, 632, 33, 33)) << i;
        EXPECT_EQ(swatch->model().colour(), kPalette[i]) << i;
        pickColour(i);
        EXPECT_EQ(synth->pen.colour, kPalette[i]) << i;
    }
    EXPECT_EQ(synth->pen.drawing, 0) << "a palette click leaves the pen as it was";
}

TEST_F(Board, GreyStrokeInModeTwoWritesEveryCrossedStepAndAmsp2) {
    pickColour(0);
    stroke(0, 4980, 1005);
    auto want = startPattern();
    for (int i = 0; i < kSteps; ++i) want[i] = 5;  // Slidertone is the first row
    EXPECT_EQ(pattern(), want);
    ASSERT_TRUE(synth->settle());
    EXPECT_EQ(synth->voice.amsp2, 20);
    EXPECT_EQ(synth->panel.Sliderdraw.value(), 31);
    EXPECT_EQ(synth->pen.drawing, 0);

    // Backwards and fast (two columns a move): only the columns moved onto are written.
    pickColour(7);
    stroke(4980, 0, 2400, 320);
    int written = 0;
    for (int i = 0; i < kSteps; ++i) written += synth->panel.slider1[i].value() == 12;
    EXPECT_GE(written, 16);
    EXPECT_LT(written, 32) << "a fast stroke leaves gaps";
    EXPECT_EQ(synth->panel.Sliderdraw.value(), 0);
}

TEST_F(Board, ModeOneWritesTheStepTheSequencerIsAt) {
    QTest::mouseClick(form->findChild<QPushButton*>("optraw(0)"), Qt::LeftButton);
    ASSERT_TRUE(synth->panel.optraw.isSelected(0));
    synth->panel.sltempo.setValue(10);
    QTest::mouseClick(form->button("cmdplay"), Qt::LeftButton);
    ASSERT_TRUE(waitForSound(75));
    QTest::mouseClick(form->button("cmdstop"), Qt::LeftButton);
    ASSERT_TRUE(synth->settle());
    const int at = synth->stepno();
    ASSERT_GT(at, 0);
    pickColour(5);  // magenta: the step volume
    stroke(0, 4980, 2400);
    for (int i = 0; i < kSteps; ++i) EXPECT_EQ(synth->panel.VScroll1[i].value(), i == at ? 48 : 90) << i;
    EXPECT_EQ(synth->panel.Sliderdraw.value(), 31);
}

TEST_F(Board, PenUpWritesNothing) {
    stroke(1600, 1600, 2400);  // press and release only
    EXPECT_EQ(synth->panel.Sliderdraw.value(), 0) << "a press writes no pen column";
    synth->panel.Sliderdraw.setValue(7);
    const auto before = pattern();
    // Moves with no button, and with only the right button held: the pen stays up.
    for (int x = 0; x <= 4980; x += 300) moveTo(at(x, 3000));
    press(Qt::RightButton, at(0, 3000));
    for (int x = 0; x <= 4980; x += 300) moveTo(at(x, 3000));
    release(Qt::RightButton, at(4980, 3000));
    EXPECT_EQ(pattern(), before);
    EXPECT_EQ(synth->panel.Sliderdraw.value(), 7);
    EXPECT_TRUE(pictureIsBlack());
}

TEST_F(Board, AnyPressRaisesTheLevelAndAnyReleaseStopsTheDecay) {
    synth->engine().post(EngineEvent::voice(VoiceField::level, 3));
    press(Qt::RightButton, at(900, 900));
    ASSERT_TRUE(synth->settle());
    EXPECT_EQ(synth->voice.level, 10) << "slider1(0) is 10 after start-up";
    EXPECT_EQ(synth->pen.drawing, 0);
    release(Qt::RightButton, at(900, 900));

    // A decaying level: the press leaves it alone, the release stops the decay where it is.
    synth->panel.slider1[0].setValue(1);
    synth->keyDown('Z');  // raised to the step volume 90, falling by 1 a millisecond
    press(Qt::MiddleButton, at(900, 900));
    ASSERT_TRUE(synth->settle());
    EXPECT_LE(synth->voice.level, 90);
    EXPECT_GT(synth->voice.level, 1);
    release(Qt::MiddleButton, at(900, 900));
    ASSERT_TRUE(synth->settle());
    EXPECT_FALSE(synth->panel.Timer2.enabled());
    const int held = synth->voice.level;
    ASSERT_TRUE(waitForSound(30));
    ASSERT_TRUE(synth->settle());
    EXPECT_EQ(synth->voice.level, held) << "no decay after the release";
    EXPECT_TRUE(pictureIsBlack());

    // The right button released while the left is held stops the decay but keeps the pen down.
    press(Qt::LeftButton, at(300, 2400));
    press(Qt::RightButton, at(300, 2400));
    release(Qt::RightButton, at(300, 2400));
    EXPECT_FALSE(synth->panel.Timer2.enabled());
    moveTo(at(3300, 2400));
    EXPECT_EQ(synth->panel.slider1[21].value(), 12);
    EXPECT_EQ(grabbed(200, 160), QColor(Qt::white));
    release(Qt::LeftButton, at(3300, 2400));
    EXPECT_EQ(synth->pen.drawing, 0);
}

TEST_F(Board, DragBeyondTheEdgeIsCapturedClampedAndClipped) {
    pickColour(3);  // light cyan: AM1, and amsp at once
    press(Qt::LeftButton, at(2400, 2400));
    moveTo(at(2400, 5100) + QPoint(0, 40));  // below the board, over the palette
    EXPECT_EQ(synth->panel.Slideramsp1[15].value(), 100) << "clamped into the slider";
    ASSERT_TRUE(synth->settle());
    EXPECT_GT(synth->voice.amsp, 100) << "the immediate write takes y div 50 as it is";
    moveTo(form->board()->mapTo(form.get(), QPoint(-400, -300)));  // beyond the window's top-left
    EXPECT_EQ(synth->panel.Sliderdraw.value(), 0);
    EXPECT_EQ(synth->panel.Slideramsp1[0].value(), 0);
    ASSERT_TRUE(synth->settle());
    EXPECT_LT(synth->voice.amsp, 0);
    moveTo(at(4980, 0) + QPoint(30, 0));  // right of the board
    EXPECT_EQ(synth->panel.Sliderdraw.value(), 31);
    EXPECT_EQ(synth->pen.drawing, -1) << "the pen stays down outside";
    moveTo(at(3000, 3000));  // back inside: drawing goes on
    EXPECT_EQ(synth->panel.Slideramsp1[19].value(), 60);
    const QPoint outside = at(4980, 4980) + QPoint(200, 50);
    moveTo(outside);
    ASSERT_TRUE(synth->settle());
    EXPECT_EQ(synth->voice.amsp, 114);
    release(Qt::LeftButton, outside);  // released outside
    EXPECT_EQ(synth->pen.drawing, 0);
    moveTo(at(1000, 1000));
    ASSERT_TRUE(synth->settle());
    EXPECT_EQ(synth->voice.amsp, 114) << "pen up";

    // The line towards the outside point was clipped to the picture, reaching its edges.
    const QColor cyan(0, 255, 255);
    EXPECT_EQ(grabbed(160, 332), cyan);
    int edgeHits = 0;
    for (int i = 0; i < 333; ++i) edgeHits += pictured(0, i) == cyan || pictured(i, 0) == cyan;
    EXPECT_GT(edgeHits, 0);
    for (StepRow* row : synth->panel.stepRows())
        for (const Slider& s : *row) EXPECT_TRUE(s.accepts(s.value()));
}

TEST_F(Board, StrokesShowInTheirColoursOnBlackAndSurviveRepaints) {
    press(Qt::LeftButton, at(1500, 1500));
    release(Qt::LeftButton, at(1500, 1500));
    EXPECT_TRUE(pictureIsBlack()) << "press and release without moving leave no dot";
    EXPECT_EQ(synth->pen.drawing, 0);
    EXPECT_EQ(grabbed(100, 100), QColor(Qt::black));

    stroke(300, 4500, 750);  // white, the start pen
    pickColour(4);           // light red
    stroke(300, 4500, 2250);
    form->board()->hide();
    form->board()->show();
    form->board()->repaint();
    EXPECT_EQ(grabbed(150, 50), QColor(Qt::white));
    EXPECT_EQ(grabbed(150, 150), QColor(255, 0, 0));
    EXPECT_EQ(grabbed(150, 100), QColor(Qt::black));
    EXPECT_EQ(grabbed(10, 50), QColor(Qt::black)) << "nothing before the stroke's own press";
    EXPECT_EQ(grabbed(150, 52), QColor(Qt::black)) << "a thin pen";

    QTest::mouseClick(form->button("cmdnew"), Qt::LeftButton);
    EXPECT_TRUE(pictureIsBlack());
    EXPECT_EQ(grabbed(150, 50), QColor(Qt::black));
    EXPECT_EQ(synth->pen.currentX, 0);
    EXPECT_EQ(synth->pen.colour, colours::red) << "clearing keeps the pen colour";
}

TEST_F(Board, StormsOfPressesAndFarStrokesKeepEverySliderInRange) {
    std::mt19937 random(7);
    const int far[] = {-60000, -5000, -100, 0, 2490, 4980, 5100, 9000, 60000};
    const Qt::MouseButton buttons[] = {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton};
    auto farPoint = [&] {
        const QPoint origin = at(0, 0);
        return origin + QPoint(far[random() % 9] / 15, far[random() % 9] / 15);
    };
    for (int round = 0; round < 300; ++round) {
        if (round % 40 == 0) pickColour(static_cast<int>(random() % 8));
        if (round % 50 == 0) synth->panel.optraw.select(static_cast<int>(random() % 2));
        const Qt::MouseButton b = buttons[random() % 3];
        press(b, at(static_cast<int>(random() % 333) * 15, static_cast<int>(random() % 333) * 15));
        for (int m = 0; m < 4; ++m) moveTo(farPoint());
        if (random() % 4 == 0) press(buttons[random() % 3], farPoint());
        release(b, farPoint());
    }
    for (Qt::MouseButton b : buttons) release(b, at(0, 0));
    ASSERT_TRUE(waitForSound(20));  // the ticks play whatever the immediate writes left
    for (StepRow* row : synth->panel.stepRows())
        for (const Slider& s : *row) ASSERT_TRUE(s.accepts(s.value())) << s.value();
    EXPECT_TRUE(synth->panel.Sliderdraw.accepts(synth->panel.Sliderdraw.value()));
    EXPECT_GE(synth->stepno(), 0);
    EXPECT_LT(synth->stepno(), kSteps);
}

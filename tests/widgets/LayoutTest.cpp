// The main window as it looks: colours, lines and boxes where the layout puts them, in
// both widths, the pictures and fonts, and the scopes and meters showing the last tick.
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>

#include "WindowFixture.h"
#include "app/MainSurface.h"
#include "sound/qt/ScopeView.h"
#include "ui/LampWidget.h"
#include "ui/SliderWidget.h"

using namespace ks;

namespace {

const QColor kBlack(0, 0, 0);
const QColor kGreen(0, 255, 0);
const QColor kYellow(255, 255, 0);
const QColor kRed(255, 0, 0);
const QColor kGuideGrey(224, 224, 224);
const QColor kScopeBackground(64, 0, 0);

int px(int twips) { return twips / 15; }

class Layout : public test::WindowFixture {
protected:
    // The client area as the window shows it (the surface lies below the menu bar).
    QImage window() { return form->grab().toImage(); }
    QPoint onWindow(int xTwips, int yTwips) { return form->surface()->mapTo(form.get(), QPoint(px(xTwips), px(yTwips))); }
    QColor at(const QImage& shot, int xTwips, int yTwips) { return shot.pixelColor(onWindow(xTwips, yTwips)); }
    QColor atPixel(const QImage& shot, int x, int y) { return shot.pixelColor(form->surface()->mapTo(form.get(), QPoint(x, y))); }

    ScopeView* view(DisplayBox box) { return form->scope(box); }
    // A box's drawing area as painted from the display model right now.
    QImage area(DisplayBox box) {
        ScopeView* v = view(box);
        v->refresh();
        const QImage shot = v->grab().toImage();
        const int b = ScopeView::kBorder;
        return shot.copy(b, b, shot.width() - 2 * b, shot.height() - 2 * b);
    }
};

TEST_F(Layout, SwatchesLampsBoardAndLogoShowTheirColoursAtTheirPlaces) {
    const QImage shot = window();
    struct Swatch { int left; QColor colour; };
    // Left edges out of index order: the yellow swatch (6) sits at 3000, red (4) at 3600.
    const Swatch swatches[] = {{600, QColor(128, 128, 128)}, {1200, QColor(0, 0, 255)}, {1800, QColor(0, 255, 0)},
                               {2400, QColor(0, 255, 255)},  {3000, kYellow},           {3600, kRed},
                               {4200, QColor(255, 0, 255)},  {4800, QColor(255, 255, 255)}};
    for (const auto& s : swatches) {
        EXPECT_EQ(at(shot, s.left + 247, 9480 + 247), s.colour) << "swatch at " << s.left;
        EXPECT_EQ(at(shot, s.left, 9480 + 247), kBlack) << "swatch border at " << s.left;
    }
    EXPECT_EQ(at(shot, 4920 + 247, 1200 + 67), kBlack) << "run lamp before play";
    EXPECT_EQ(at(shot, 480 + 2527, 4080 + 2527), kBlack) << "board";
    EXPECT_EQ(at(shot, 240 + 2895 - 60, 240 + 600), kBlack) << "logo box beyond its picture";
    EXPECT_EQ(at(shot, 480 + 1335 - 60, 3600 + 360), kBlack) << "keyboard box beyond its picture";
    // The scope's background shows above the flat row of a silent tick.
    EXPECT_EQ(at(shot, 360 + 1000, 1200 + 200), kScopeBackground);
}

TEST_F(Layout, GridFrameSeparatorsAndGuideLinesInTheWideWindow) {
    form->setWide(true);
    const QImage shot = window();
    // The frame's left side, 3 pixels centred on 6240 twips, in the tone band above the lamps.
    const int frameX = px(6240);
    for (int dx : {-1, 0, 1}) EXPECT_EQ(atPixel(shot, frameX + dx, px(1900)), kBlack) << dx;
    EXPECT_NE(atPixel(shot, frameX - 2, px(1900)), kBlack);
    EXPECT_NE(atPixel(shot, frameX + 2, px(1900)), kBlack);
    // Its right side and bottom, and every row separator, between the frame and column 0.
    EXPECT_EQ(atPixel(shot, px(14160), px(5000)), kBlack);
    EXPECT_EQ(atPixel(shot, px(10000), px(10440)), kBlack);
    for (int y : {2040, 3240, 4440, 5640, 6840, 8040, 9240}) {
        for (int dy : {-1, 0, 1}) EXPECT_EQ(atPixel(shot, px(6300), px(y) + dy), kBlack) << y << " " << dy;
        EXPECT_NE(atPixel(shot, px(6300), px(y) + 3), kBlack) << y;
    }
    // Guide lines: one pixel of light grey, in the tone band and in every slider band.
    for (int y : {1080, 1560, 2280, 2880, 3480, 4080, 7080, 10080}) {
        EXPECT_EQ(atPixel(shot, px(6300), px(y)), kGuideGrey) << y;
        EXPECT_NE(atPixel(shot, px(6300), px(y) + 1), kGuideGrey) << y;
    }
    // The main panel's outline, the divider under the tempo slider, the scope frame.
    EXPECT_EQ(at(shot, 240, 6000), kBlack);
    EXPECT_EQ(at(shot, 1000, 3480), kBlack);
    EXPECT_EQ(at(shot, 3360, 600), kBlack);
    EXPECT_EQ(atPixel(shot, px(2000), px(1200) - 2), kBlack) << "scope frame above the scopes";
    // A narrow box between the panels: one-pixel black sides.
    EXPECT_EQ(at(shot, 5880, 5000), kBlack);
    EXPECT_NE(atPixel(shot, px(5880) + 1, px(5000)), kBlack);
}

TEST_F(Layout, NarrowWindowEndsWithAPartOfTheWideButtonAndNoGrid) {
    ASSERT_FALSE(form->isWide());
    const QImage shot = window();
    EXPECT_EQ(shot.width(), Form1::kNarrowClientWidth);
    QPushButton* widen = form->button("Command2");
    ASSERT_TRUE(widen);
    const QRect inWindow(widen->mapTo(form.get(), QPoint(0, 0)), widen->size());
    EXPECT_LT(inWindow.left(), shot.width());
    EXPECT_GT(inWindow.right(), shot.width() - 1) << "a sliver is cut off";
    // Its light face reaches the window's last column.
    const QColor face = shot.pixelColor(shot.width() - 1, inWindow.center().y());
    EXPECT_GT(face.lightness(), 180);
    EXPECT_TRUE(form->button("Command3")->visibleRegion().isEmpty()) << "< is out of view";
    EXPECT_TRUE(form->slider("Slider6")->visibleRegion().isEmpty());
    EXPECT_TRUE(form->lamp("picon(0)")->visibleRegion().isEmpty());
}

TEST_F(Layout, PicturesHaveTheirSizesAndTheBackgroundFillsTheWideWindow) {
    const struct { const char* path; QSize size; } pictures[] = {{":/assets/background.png", {958, 710}},
                                                                 {":/assets/logo.png", {178, 38}},
                                                                 {":/assets/keyboard.png", {77, 22}}};
    for (const auto& p : pictures) EXPECT_EQ(QImage(p.path).size(), p.size) << p.path;
    // The window icon: every size the desktop entry installs, each a picture of its own size.
    const QIcon icon = form->windowIcon();
    for (int size : {16, 24, 32, 48, 64, 128, 256, 512}) {
        EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size))) << size;
        EXPECT_EQ(QImage(QString(":/icons/%1x%1/kreidon-synth.png").arg(size)).size(), QSize(size, size)) << size;
    }

    form->setWide(true);
    const QImage shot = window();
    const QImage background(":/assets/background.png");
    // Where no control and no line lies, the window shows the picture itself.
    for (QPoint p : {QPoint(2, 2), QPoint(955, 707), QPoint(950, 300), QPoint(300, 2)})
        EXPECT_EQ(atPixel(shot, p.x(), p.y()), background.pixelColor(p)) << p.x() << "," << p.y();
    EXPECT_EQ(form->surface()->size(), QSize(958, 710));
}

TEST_F(Layout, CaptionsUseTheProgramFontsAndFitTheirControls) {
    for (const char* name : {"cmdnew", "cmdreset", "cmdhelp"}) {
        const QFontInfo info(form->button(name)->font());
        EXPECT_TRUE(info.family() == "Liberation Sans Narrow" || info.family() == "DejaVu Sans Condensed")
            << name << ": " << info.family().toStdString();
        EXPECT_TRUE(info.bold()) << name;
    }
    for (const char* name : {"cmdexit", "cmdplay", "Command2"}) {
        const QFontInfo info(form->button(name)->font());
        EXPECT_TRUE(info.family() == "Liberation Sans" || info.family() == "DejaVu Sans") << name;
    }
    for (auto* label : form->surface()->findChildren<QLabel*>()) {
        if (label->text().isEmpty()) continue;
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width()) << label->text().toStdString();
        EXPECT_LE(label->fontMetrics().height(), label->height()) << label->text().toStdString();
        EXPECT_EQ(label->palette().color(QPalette::WindowText), kBlack) << label->text().toStdString();
        EXPECT_FALSE(label->autoFillBackground()) << label->text().toStdString();
    }
    for (auto* button : form->surface()->findChildren<QPushButton*>()) {
        const QString caption = QString(button->text()).remove('&');
        EXPECT_LE(button->fontMetrics().horizontalAdvance(caption) + 2, button->width()) << caption.toStdString();
    }
}

TEST_F(Layout, SilentTickShowsAFlatRowInBothScopesAndGreenMeterEnds) {
    ASSERT_TRUE(synth->settle());
    ASSERT_EQ(synth->voice.tone1, 0) << "tone 0 after start-up";
    runFor(60);  // the window shows the last tick at display rate: a refresh comes due first
    const int row = ScopeView::scopePixel(0, 125.0f).y();
    for (DisplayBox box : {DisplayBox::WPB1, DisplayBox::Picture1}) {
        const QImage a = area(box);
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                ASSERT_EQ(a.pixelColor(x, y), y == row ? kGreen : kScopeBackground) << x << "," << y;
    }
    for (DisplayBox box : {DisplayBox::o1VU, DisplayBox::Picture2}) {
        const QImage a = area(box);
        EXPECT_EQ(a.pixelColor(0, 0), kGreen);
        EXPECT_EQ(a.pixelColor(10, 0), kBlack);
    }
}

TEST_F(Layout, BoxesShowExactlyTheLastTick) {
    // A loud tone, then silence: nothing of the tone may stay behind.
    synth->panel.slider1[0].setValue(0);  // the note holds
    synth->keyDown(Qt::Key_X);            // tone 3 at level 100
    ASSERT_TRUE(synth->settle());
    runFor(60);  // a display refresh comes due before the end of the wait, however late both fire
    const QImage loud = area(DisplayBox::WPB1);
    int greenRows = 0;
    for (int y = 0; y < loud.height(); ++y)
        for (int x = 0; x < loud.width(); ++x)
            if (loud.pixelColor(x, y) == kGreen) {
                ++greenRows;
                break;
            }
    EXPECT_GT(greenRows, 40) << "a wave spans most of the scope's height";
    const int loudLength = ScopeView::meterLength(synth->display.meter(DisplayBox::o1VU).value);
    EXPECT_EQ(area(DisplayBox::o1VU).pixelColor(std::min(loudLength, 130), 0), kRed);

    synth->panel.sltempo.setValue(5);  // every step has tone 0
    synth->play();
    ASSERT_TRUE(waitForSound(20));
    synth->stop();
    ASSERT_TRUE(synth->settle());
    ASSERT_EQ(synth->voice.tone1, 0);
    runFor(60);
    const int row = ScopeView::scopePixel(0, 125.0f).y();
    const QImage quiet = area(DisplayBox::WPB1);
    for (int y = 0; y < quiet.height(); ++y)
        for (int x = 0; x < quiet.width(); ++x)
            ASSERT_EQ(quiet.pixelColor(x, y) == kGreen, y == row) << x << "," << y;
    EXPECT_EQ(area(DisplayBox::o1VU).pixelColor(30, 0), kBlack);
}

TEST_F(Layout, MeterLineLengthAndBandColour) {
    struct Case { std::int16_t value; QColor colour; };
    // Twice over: the second time each line is one the box has drawn before.
    const Case cases[] = {{0, kGreen},  {75, kGreen}, {76, kYellow}, {95, kYellow}, {96, kRed}, {150, kRed},
                          {75, kGreen}, {0, kGreen},  {150, kRed},   {76, kYellow}, {96, kRed}, {95, kYellow}};
    for (const auto& c : cases) {
        synth->display.clear(DisplayBox::Picture2);
        synth->display.DrawMeter(c.value, DisplayBox::Picture2);
        const QImage a = area(DisplayBox::Picture2);
        // 24.75 twips a unit; the 5-pixel line's lower half shows, with its round end.
        const int end = ScopeView::meterLength(c.value);
        EXPECT_EQ(end, qRound(c.value * 24.75 / 15));
        EXPECT_EQ(a.pixelColor(0, 0), c.colour) << c.value;
        EXPECT_EQ(a.pixelColor(0, 1), c.colour) << c.value;
        EXPECT_EQ(a.pixelColor(std::min(end, a.width() - 1), 0), c.colour) << c.value;
        if (end + 3 < a.width()) {
            EXPECT_EQ(a.pixelColor(end + 3, 0), kBlack) << c.value;
        }
        EXPECT_EQ(a.pixelColor(0, 3), kBlack) << c.value;
    }
}

}  // namespace

// The main window from the keyboard alone: where Tab goes, the frame that shows where it is,
// the palette's keys, the shortcut to the keyboard picture, and the note keys that play only there.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <algorithm>
#include <QMap>
#include <cmath>
#include <tuple>

#include "WindowFixture.h"
#include "app/MainSurface.h"
#include "dialogs/DialogHelp.h"
#include "keyboard/qt/KeyboardPicture.h"
#include "ui/LampWidget.h"
#include "ui/ShortcutsMenu.h"
#include "ui/SliderWidget.h"

using namespace ks;

namespace {

// Contrast as people see it, by the relative luminance of the two colours: 1 to 21.
double contrast(QColor a, QColor b) {
    auto linear = [](int c) {
        const double v = c / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    auto lum = [&](QColor c) { return 0.2126 * linear(c.red()) + 0.7152 * linear(c.green()) + 0.0722 * linear(c.blue()); };
    const double x = lum(a), y = lum(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

const QStringList kNarrowWalk = {"cmdnew",  "cmdreset",  "cmdhelp",   "cmdexit",     "Slider9",
                                 "cmdplay", "cmdstop",   "sltempo",   "Pickeys",     "optraw(0)",
                                 "optraw(1)", "lblcolor(7)", "Command2"};

class KeyboardFocus : public test::WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    // Keys as the window system hands them over: to the window, which gives them to its focus.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(form->windowHandle(), key, modifiers);
    }
    QString focused() const { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : "(none)"; }
    // The names Tab stops at, from the one after the focus now until it comes round again.
    QStringList walk(bool forward = true, int atMost = 400) {
        press(forward ? Qt::Key_Tab : Qt::Key_Backtab);
        QStringList stops{focused()};
        while (stops.size() < atMost) {
            press(forward ? Qt::Key_Tab : Qt::Key_Backtab);
            if (focused() == stops.front()) break;
            stops << focused();
        }
        return stops;
    }
    bool lampLit() const { return synth->panel.Pickeys.colour() == colours::green; }
    // Z, as a person presses and lets go of it: true when it played a note.
    bool zPlays() {
        QTest::keyPress(form->windowHandle(), Qt::Key_Z);
        const bool lit = lampLit();
        QTest::keyRelease(form->windowHandle(), Qt::Key_Z);
        return lit;
    }
    QWidget* control(const QString& name) const { return form->surface()->findChild<QWidget*>(name); }
};

// What a control's focus frame looks like against the control unfocused.
struct Frame {
    QColor colour;            // the most common colour of the pixels the focus changed
    QColor covers;            // the most common colour they had before
    int thinnestSide = 0;     // device pixels of frame colour from the edge in, on the thinnest side
    int interiorChanged = 0;  // pixels that changed beyond the frame's reach
};

// The frame's colour, and along each side, at a third, half and two thirds of its length, the run
// of pixels of that colour from the edge inward (starting within the outer two). Beyond `reach`
// device pixels from the edge nothing may change.
Frame frameOf(const QImage& unfocused, const QImage& focused, int reach) {
    Frame f;
    const int w = unfocused.width(), h = unfocused.height();
    QMap<QRgb, int> now, before;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (unfocused.pixel(x, y) != focused.pixel(x, y)) {
                ++now[focused.pixel(x, y)];
                ++before[unfocused.pixel(x, y)];
                if (std::min({x, y, w - 1 - x, h - 1 - y}) >= reach) ++f.interiorChanged;
            }
    auto mostCommon = [](const QMap<QRgb, int>& counts) {
        QRgb best = 0;
        int most = -1;
        for (auto it = counts.begin(); it != counts.end(); ++it)
            if (it.value() > most) std::tie(best, most) = std::make_pair(it.key(), it.value());
        return QColor(best);
    };
    f.colour = mostCommon(now);
    f.covers = mostCommon(before);
    auto run = [&](QPoint edge, QPoint inward, int length) {
        int d = 0;
        while (d < 2 && focused.pixel(edge + inward * d) != f.colour.rgb()) ++d;
        int n = 0;
        for (; d < length && focused.pixel(edge + inward * d) == f.colour.rgb(); ++d) ++n;
        return n;
    };
    f.thinnestSide = 1000;
    for (double t : {1 / 3.0, 0.5, 2 / 3.0}) {
        const int x = static_cast<int>(w * t), y = static_cast<int>(h * t);
        f.thinnestSide = std::min({f.thinnestSide, run({x, 0}, {0, 1}, h / 2), run({x, h - 1}, {0, -1}, h / 2),
                                   run({0, y}, {1, 0}, w / 2), run({w - 1, y}, {-1, 0}, w / 2)});
    }
    return f;
}

}  // namespace

// Tab walks the narrow window's controls in the order the panel reads, each in view, and comes
// round; Shift+Tab walks them back. The grid, out of view, is never reached.
TEST_F(KeyboardFocus, TabWalksTheNarrowWindowInReadingOrderAndNeverIntoTheHiddenGrid) {
    form->button("Command2")->setFocus();
    EXPECT_EQ(walk().join(' ').toStdString(), kNarrowWalk.join(' ').toStdString());
    for (const QString& name : kNarrowWalk) {
        QWidget* w = control(name);
        ASSERT_NE(w, nullptr) << name.toStdString();
        const QRect onWindow(w->mapTo(form.get(), QPoint(0, 0)), w->size());
        EXPECT_LT(onWindow.left(), form->width()) << name.toStdString() << " is out of view";
        EXPECT_LE(onWindow.right(), Form1::kWideClientWidth) << name.toStdString();
    }
    form->button("cmdnew")->setFocus();
    QStringList back = kNarrowWalk;
    std::reverse(back.begin(), back.end());
    EXPECT_EQ(walk(false).join(' ').toStdString(), back.join(' ').toStdString());
}

// In the wide window Tab goes on from ">" to "<", the length and every step's sliders, row by
// row; "<" from the keyboard hides them again and leaves the focus on ">", which shows them.
TEST_F(KeyboardFocus, TheWideWindowAddsTheGridAndHidingItTakesTheFocusOutOfIt) {
    form->button("Command2")->setFocus();
    press(Qt::Key_Space);
    ASSERT_TRUE(form->isWide());
    form->button("Command2")->setFocus();
    QStringList expected{"Command3", "Slider6"};
    for (const char* row : {"Slidertone", "Slidertl1", "Sliderw21", "Slideramsp1", "Slideramsp21", "Sliderfm1",
                            "VScroll1", "slider1"})
        for (int i = 0; i < 32; ++i) expected << QString("%1(%2)").arg(row).arg(i);
    expected << kNarrowWalk;
    EXPECT_EQ(walk().join(' ').toStdString(), expected.join(' ').toStdString());

    form->button("Command3")->setFocus();
    press(Qt::Key_Space);
    ASSERT_FALSE(form->isWide());
    EXPECT_EQ(focused(), "Command2");
    EXPECT_EQ(walk().join(' ').toStdString(), kNarrowWalk.join(' ').toStdString());
}

// At every stop the focus shows as a frame at least 2 pixels thick on every side, in a colour
// that stands out 3:1 from what it covers, and nothing else of the control changes; the note keys
// play at the keyboard picture only.
TEST_F(KeyboardFocus, EveryStopShowsAFrameAndOnlyTheKeyboardPicturePlays) {
    form->setWide(true);
    // Every kind of control: the main panel's walk, then the grid's first controls and its last slider.
    struct Stop { QString name; QString before; };
    std::vector<Stop> stops;
    for (int i = 0; i < kNarrowWalk.size(); ++i) stops.push_back({kNarrowWalk[i], kNarrowWalk.value(i - 1, "slider1(31)")});
    stops.push_back({"Command3", "Command2"});
    stops.push_back({"Slider6", "Command3"});
    stops.push_back({"Slidertone(0)", "Slider6"});
    stops.push_back({"Slidertl1(5)", "Slidertl1(4)"});
    stops.push_back({"slider1(31)", "slider1(30)"});
    for (const Stop& stop : stops) {
        SCOPED_TRACE(stop.name.toStdString());
        QWidget* w = control(stop.name);
        ASSERT_NE(w, nullptr);
        control(stop.before)->setFocus(Qt::TabFocusReason);
        const QImage unfocused = w->grab().toImage();
        press(Qt::Key_Tab);
        ASSERT_EQ(focused(), stop.name);
        const QImage withFocus = w->grab().toImage();
        const qreal ratio = withFocus.devicePixelRatio();
        const Frame frame = frameOf(unfocused, withFocus, static_cast<int>(std::ceil(3 * ratio)));
        EXPECT_GE(frame.thinnestSide, 2) << "the frame is missing or thin on a side";
        EXPECT_GE(contrast(frame.colour, frame.covers), 3)
            << frame.colour.name().toStdString() << " over " << frame.covers.name().toStdString();
        EXPECT_EQ(frame.interiorChanged, 0) << "the face changed with the focus";
        const int tone = synth->voice.tone1;
        EXPECT_EQ(zPlays(), stop.name == "Pickeys");
        if (stop.name != "Pickeys") EXPECT_EQ(synth->voice.tone1, tone);
    }
}

// The key lamp lights green under the keyboard's frame while a key is held: the frame still stands out.
TEST_F(KeyboardFocus, TheKeyboardsFrameStandsOutFromTheLitLamp) {
    KeyboardPicture* keys = form->keys();
    keys->setFocus(Qt::TabFocusReason);
    QTest::keyPress(form->windowHandle(), Qt::Key_M);
    ASSERT_TRUE(lampLit());
    const QImage lit = keys->grab().toImage();
    const qreal r = lit.devicePixelRatio();
    const QColor frame = lit.pixelColor(QPoint(keys->width() - 1, keys->height() / 2) * r);
    const QColor lamp = lit.pixelColor(QPoint(keys->width() - 4, keys->height() - 4) * r);
    EXPECT_EQ(lamp, QColor(0, 255, 0));
    EXPECT_GE(contrast(frame, lamp), 3) << frame.name().toStdString();
    QTest::keyRelease(form->windowHandle(), Qt::Key_M);
    EXPECT_GE(contrast(keys->grab().toImage().pixelColor(QPoint(keys->width() - 1, keys->height() / 2) * r), Qt::black), 3);
}

// The palette is one stop, the swatch of the pen in use; the arrows go along it as the swatches
// stand, 1 to 8 pick by place, and each picks the pen as a click does. None of them plays.
TEST_F(KeyboardFocus, ThePalettesKeysPickPensInTheOrderTheSwatchesStand) {
    form->button("optraw(1)")->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Tab);
    ASSERT_EQ(focused(), "lblcolor(7)") << "the white pen is the start's";
    const struct {
        Qt::Key key;
        const char* swatch;  // picked, and holding the focus
    } steps[] = {{Qt::Key_Left, "lblcolor(5)"},  {Qt::Key_Left, "lblcolor(4)"},  {Qt::Key_Up, "lblcolor(6)"},
                 {Qt::Key_Home, "lblcolor(0)"},  {Qt::Key_Left, "lblcolor(0)"},  {Qt::Key_Right, "lblcolor(1)"},
                 {Qt::Key_5, "lblcolor(6)"},     {Qt::Key_6, "lblcolor(4)"},     {Qt::Key_8, "lblcolor(7)"},
                 {Qt::Key_Right, "lblcolor(7)"}, {Qt::Key_1, "lblcolor(0)"},     {Qt::Key_9, "lblcolor(0)"},
                 {Qt::Key_End, "lblcolor(7)"},   {Qt::Key_Down, "lblcolor(7)"},  {Qt::Key_4, "lblcolor(3)"}};
    for (const auto& s : steps) {
        press(s.key);
        EXPECT_EQ(focused(), s.swatch) << QKeySequence(s.key).toString().toStdString();
        auto* swatch = form->lamp(s.swatch);
        EXPECT_EQ(synth->pen.colour, swatch->model().colour()) << s.swatch;
        EXPECT_FALSE(lampLit());
    }
    // Tab leaves the palette for ">", and comes back to the pen picked last.
    press(Qt::Key_Tab);
    EXPECT_EQ(focused(), "Command2");
    press(Qt::Key_Backtab);
    EXPECT_EQ(focused(), "lblcolor(3)");
    press(Qt::Key_Backtab);
    EXPECT_EQ(focused(), "optraw(1)");
}

// A click on "play", "stop", "reset", the draw mode or a swatch does its work and leaves the
// computer keys playing the keyboard picture.
TEST_F(KeyboardFocus, ClicksOnButtonsAndSwatchesLeaveTheKeysPlaying) {
    QTest::mouseClick(form->keys(), Qt::LeftButton);
    ASSERT_EQ(focused(), "Pickeys");
    for (const char* name : {"cmdplay", "cmdstop", "optraw(0)", "lblcolor(2)", "cmdplay", "Command2", "Command3"}) {
        QWidget* w = control(name);
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        EXPECT_EQ(focused(), "Pickeys") << name;
        EXPECT_TRUE(zPlays()) << name;
    }
    EXPECT_EQ(synth->pen.colour, synth->panel.lblcolor[2].colour()) << "the swatch's click picked its pen";
    // A slider takes the focus for its own arrow keys: the keys stop playing, and the frame shows why.
    QWidget* tempo = control("sltempo");
    QTest::mouseClick(tempo, Qt::LeftButton, {}, QPoint(5, tempo->height() / 2));
    EXPECT_EQ(focused(), "sltempo");
    EXPECT_FALSE(zPlays());
}

// One shortcut gives the keyboard picture the keys from anywhere: a slider, the help window.
// The keyboard's tooltip and the Help menu say which.
TEST_F(KeyboardFocus, CtrlKGivesTheKeyboardPictureTheKeysFromAnywhere) {
    auto* item = form->findChild<QAction*>("mnukeys");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->shortcut(), QKeySequence("Ctrl+K"));
    EXPECT_TRUE(form->findChild<QMenu*>("mnuhelp")->actions().contains(item));
    EXPECT_TRUE(form->keys()->toolTip().contains("Ctrl+K")) << form->keys()->toolTip().toStdString();

    form->slider("Slider9")->setFocus(Qt::TabFocusReason);
    ASSERT_FALSE(zPlays());
    press(Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(focused(), "Pickeys");
    EXPECT_TRUE(zPlays());

    form->showHelp();
    DialogHelp* help = form->helpDialog();
    ASSERT_TRUE(QTest::qWaitForWindowActive(help));
    QTest::keyClick(help->windowHandle(), Qt::Key_K, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    EXPECT_EQ(focused(), "Pickeys");
    EXPECT_TRUE(zPlays());
    EXPECT_TRUE(help->isVisible()) << "the help stays open beside the window";
}

// The Help menu has its access key and lists F1 beside Ctrl+H, as its item answers both.
TEST_F(KeyboardFocus, TheHelpMenuHasAnAccessKeyAndListsF1) {
    auto* help = qobject_cast<ShortcutsMenu*>(form->findChild<QMenu*>("mnuhelp"));
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->title(), "&Help");
    auto* info = form->findChild<QAction*>("mnuinfo");
    EXPECT_EQ(info->text(), "info");
    EXPECT_EQ(help->shownText(info), "info\tCtrl+H, F1");
    EXPECT_EQ(help->shownText(form->findChild<QAction*>("mnuabout")), "About\tCtrl+A");

    // Alt+H opens it, from the keyboard picture too.
    QTest::mouseClick(form->keys(), Qt::LeftButton);
    press(Qt::Key_H, Qt::AltModifier);
    EXPECT_TRUE(test::waitUntil([&] { return help->isVisible(); }, 5000));
    help->hide();
    EXPECT_FALSE(lampLit()) << "H with Alt is no note";
}

// The help window's buttons show the same frame, and Tab goes between them.
TEST_F(KeyboardFocus, TheHelpWindowsButtonsShowTheFrameToo) {
    form->showHelp();
    DialogHelp* help = form->helpDialog();
    help->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(help));
    ASSERT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() && QApplication::focusWidget()->window() == help; }, 5000));
    auto* ok = help->findChild<QPushButton*>("OKButton");
    auto* wide = help->findChild<QPushButton*>("Command2");
    ASSERT_EQ(QApplication::focusWidget(), ok)
        << "OK comes first, not " << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
    for (QPushButton* b : {ok, wide}) {
        SCOPED_TRACE(b->objectName().toStdString());
        const QImage withFocus = b->grab().toImage();
        QTest::keyClick(help->windowHandle(), Qt::Key_Tab);
        ASSERT_NE(QApplication::focusWidget(), b);
        const QImage unfocused = b->grab().toImage();
        const Frame frame = frameOf(unfocused, withFocus, static_cast<int>(std::ceil(3 * withFocus.devicePixelRatio())));
        EXPECT_GE(frame.thinnestSide, 2);
        EXPECT_GE(contrast(frame.colour, frame.covers), 3) << frame.colour.name().toStdString();
        EXPECT_EQ(frame.interiorChanged, 0);
    }
    EXPECT_EQ(QApplication::focusWidget(), ok) << "and round";
}

// What the window tells a person who points at it: a tooltip on every control with what it
// does, its shortcut and a slider's value in its unit; the value beside the thumb while
// dragging; a frame while the keyboard picture takes the computer keys; F1 for the help.
#include <QAbstractButton>
#include <QAbstractSlider>
#include <QHelpEvent>
#include <QPushButton>
#include <QToolTip>

#include "WindowFixture.h"
#include "app/MainSurface.h"
#include "board/qt/DrawingBoard.h"
#include "dialogs/DialogHelp.h"
#include "keyboard/qt/KeyboardPicture.h"
#include "sound/qt/ScopeView.h"
#include "ui/LampWidget.h"
#include "ui/SliderWidget.h"

using namespace ks;

namespace {

// Returns the text up to the first newline, or the whole text if it has none.
QString firstLine(const QString& text) { return text.section('\n', 0, 0); }

// The tooltip window Qt shows, if one is up.
QWidget* shownTip() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("QTipLabel") && w->isVisible()) return w;
    return nullptr;
}

}  // namespace

class ControlTips : public ks::test::WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        // The wide layout shows the sequencer grid, whose controls the tests below examine.
        form->setWide(true);
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    void TearDown() override {
        // Hidden so a tip still up from one test does not show up in the next.
        QToolTip::hideText();
        WindowFixture::TearDown();
    }
    // Looks up a widget by object name under the main surface; the result is nullptr if there is
    // none.
    QWidget* control(const QString& name) const { return form->surface()->findChild<QWidget*>(name); }
    // What Qt shows when the pointer rests on the middle of a widget.
    static QString tipShownOver(QWidget* w) {
        const QPoint at = w->rect().center();
        QHelpEvent e(QEvent::ToolTip, at, w->mapToGlobal(at));
        QApplication::sendEvent(w, &e);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    }
};

TEST_F(ControlTips, EveryControlOfTheWindowAndTheGridHasATipOfItsOwn) {
    QList<QWidget*> controls;
    for (auto* w : form->surface()->findChildren<QAbstractSlider*>()) controls << w;
    for (auto* w : form->surface()->findChildren<QAbstractButton*>()) controls << w;
    for (auto* w : form->surface()->findChildren<LampWidget*>()) controls << w;
    for (auto* w : form->surface()->findChildren<ScopeView*>()) controls << w;
    controls << form->board() << form->keys();
    // The lower bound is 259 sliders (32 × 8 + 3), 10 buttons, 73 lamps (1 + 8 + 64) and 6 views,
    // 348 controls in all.
    const int sliders = 32 * 8 + 3, buttons = 8 + 2, lamps = 1 + 8 + 2 * 32, views = 4 + 2;
    ASSERT_GE(controls.size(), sliders + buttons + lamps + views);
    // Maps each tip to the first control that had it, so a repeated tip is reported together with
    // both names.
    QMap<QString, QString> seen;
    for (QWidget* w : controls) {
        const QString tip = w->toolTip();
        EXPECT_FALSE(tip.isEmpty()) << w->objectName().toStdString();
        EXPECT_FALSE(seen.contains(tip)) << w->objectName().toStdString() << " and " << seen[tip].toStdString()
                                         << " share the tip " << tip.toStdString();
        seen.insert(tip, w->objectName());
    }
    // Qt shows it where the pointer rests.
    for (const char* name : {"sltempo", "lblcolor(3)", "cmdplay", "Picdraw"})
        EXPECT_EQ(tipShownOver(control(name)), control(name)->toolTip()) << name;
}

// The first line names the control and, for a slider, its value in its unit after start-up.
TEST_F(ControlTips, EachTipSaysWhatTheControlIsItsValueAndItsShortcut) {
    // The first line must match exactly, while alsoSays only needs to appear somewhere; an empty
    // alsoSays is contained in any tip.
    const struct {
        const char* control;
        const char* firstLine;
        const char* alsoSays;
    } cases[] = {
        {"sltempo", "Tempo: 200 ms", "slower"},
        {"Slider6", "Length: 32 steps", "steps"},
        {"Slider9", "Second tone offset: 1", "second tone"},
        {"Slidertone(4)", "Tone of step 5: 0", "rest"},
        {"Slidertl1(0)", "Wave 1 of step 1: 0", "waveshape of oscillator 1"},
        {"Sliderw21(7)", "Wave 2 of step 8: 0", "waveshape of oscillator 2"},
        {"Slideramsp1(9)", "AM speed 1 of step 10: 0", "amplitude modulation 1"},
        {"Slideramsp21(10)", "AM speed 2 of step 11: 0", "amplitude modulation 2"},
        {"Sliderfm1(11)", "FM speed of step 12: 0", "frequency modulation"},
        {"VScroll1(31)", "Volume of step 32: 90", "loudness"},
        {"slider1(0)", "Decay of step 1: 10 per ms", "fades"},
        {"cmdplay", "Play: starts the sequence at step 1.", ""},
        {"cmdstop", "Stop: stops the sequence.", ""},
        {"cmdreset", "Reset: puts the pattern back: tones, waves, AM and FM 0, volume 90, decay 0, length 32.", ""},
        {"cmdnew", "New: clears the drawing board at once; the pattern stays.", "Ctrl+Z"},
        {"cmdhelp", "Help: shows what the controls do (F1, Ctrl+H).", ""},
        {"cmdexit", "Exit: ends the program after a question (Alt+X, Ctrl+Q).", ""},
        {"Command2", "Shows the sequencer's grid of steps.", ""},
        {"Command3", "Hides the sequencer's grid of steps.", ""},
        {"optraw(0)", "Draw mode 1: the pen writes into the step about to play.", ""},
        {"optraw(1)", "Draw mode 2: the pen writes into the step under it.", ""},
        {"lblcolor(0)", "Tone pen (grey): click it, then draw on the board to write Tone.", ""},
        {"lblcolor(4)", "FM speed pen (light red): click it, then draw on the board to write FM speed.", ""},
        {"lblcolor(6)", "AM speed 2 pen (yellow): click it, then draw on the board to write AM speed 2.", ""},
        {"Picdraw", "Drawing board: draw with the left button.", "low at the top, high at the bottom"},
        {"Pickeys", "Keyboard: click here or press Ctrl+K, then the computer keys Z S X D C V G B H N J M play notes.",
         "frame"},
        {"WPB1", "Oscilloscope: the wave of oscillator 1.", ""},
        {"Picture2", "Level meter of oscillator 2.", ""},
        {"Picture3", "Run lamp: green while the sequence plays.", ""},
        {"picon(0)", "Tone lamp of step 1: green when the step played a tone.", ""},
        {"Picture4(31)", "Position lamp of step 32: red at the step that plays next.", ""},
    };
    for (const auto& c : cases) {
        QWidget* w = control(c.control);
        ASSERT_NE(w, nullptr) << c.control;
        EXPECT_EQ(firstLine(w->toolTip()), c.firstLine) << c.control;
        EXPECT_TRUE(w->toolTip().contains(c.alsoSays)) << c.control << ": " << w->toolTip().toStdString();
    }
}

// Keys, the wheel, undo, a reset, a stroke: whoever changes a slider, its tip follows.
TEST_F(ControlTips, ASlidersTipShowsItsCurrentValue) {
    SliderWidget* tempo = form->slider("sltempo");
    tempo->setFocus();
    // One Right key step takes the tempo from its start-up 200 to 201 ms.
    QTest::keyClick(tempo, Qt::Key_Right);
    EXPECT_EQ(firstLine(tempo->toolTip()), "Tempo: 201 ms");
    synth->panel.sltempo.setValue(1600);  // as undo and an opened document write it
    EXPECT_EQ(firstLine(tempo->toolTip()), "Tempo: 1600 ms");
    synth->panel.slider1[4].setValue(25);
    EXPECT_EQ(firstLine(form->slider("slider1(4)")->toolTip()), "Decay of step 5: 25 per ms");
    // Reset sets the decay back to 0 but leaves the tempo alone, as the 1600 ms read over the
    // slider afterwards shows.
    QTest::mouseClick(form->button("cmdreset"), Qt::LeftButton);
    EXPECT_EQ(firstLine(form->slider("slider1(4)")->toolTip()), "Decay of step 5: 0 per ms");
    EXPECT_EQ(tipShownOver(tempo).section('\n', 0, 0), "Tempo: 1600 ms");
}

TEST_F(ControlTips, ADragShowsTheValueBesideTheThumbAsItMoves) {
    SliderWidget* tempo = form->slider("sltempo");
    // Starting on the thumb's centre makes the press grab the thumb rather than page the slider.
    const QPoint from = tempo->thumbRect().center();
    QTest::mousePress(tempo, Qt::LeftButton, {}, from);
    for (int dx : {20, 40, 80}) {
        QTest::mouseMove(tempo, from + QPoint(dx, 0));
        ASSERT_TRUE(QToolTip::isVisible()) << "moved by " << dx;
        EXPECT_EQ(QToolTip::text(), QString("Tempo: %1 ms").arg(tempo->value())) << "moved by " << dx;
        QWidget* tip = shownTip();
        ASSERT_NE(tip, nullptr);
        // The thumb rect is mapped to global coordinates, because the tooltip's geometry is
        // global.
        const QRect thumb(tempo->mapToGlobal(tempo->thumbRect().topLeft()), tempo->thumbRect().size());
        // A tip whose left edge lies within 40 px of the thumb's right edge counts as beside it.
        EXPECT_LE(std::abs(tip->geometry().left() - thumb.right()), 40)
            << "the tip at " << tip->geometry().left() << ", the thumb's right edge at " << thumb.right();
    }
    // The drag must have moved the value away from its start-up 200 ms.
    EXPECT_NE(tempo->value(), 200);
    QTest::mouseRelease(tempo, Qt::LeftButton, {}, from + QPoint(80, 0));
}

// The keyboard picture shows a frame exactly while the computer keys play it, and its tip
// says so; a click on the board leaves the keys where they are.
TEST_F(ControlTips, TheKeyboardShowsWhenItTakesTheKeys) {
    KeyboardPicture* keys = form->keys();
    // Focus is put on a slider first, so the reference grab shows the picture without its frame.
    form->slider("Slider9")->setFocus();
    const QImage without = keys->grab().toImage();
    const QString hint = keys->toolTip();
    EXPECT_TRUE(hint.contains("click here")) << hint.toStdString();

    QTest::mouseClick(keys, Qt::LeftButton);
    ASSERT_TRUE(keys->hasFocus());
    const QImage with = keys->grab().toImage();
    // The grab is in device pixels, so logical points are scaled by the ratio before reading a
    // pixel.
    const qreal ratio = with.devicePixelRatio();
    const int w = keys->width(), h = keys->height();
    // The points are the top-left corner, top middle, right middle, bottom middle and bottom-left
    // corner, each on the outermost pixel row or column.
    for (QPoint edge : {QPoint(0, 0), QPoint(w / 2, 0), QPoint(w - 1, h / 2), QPoint(w / 2, h - 1), QPoint(0, h - 1)})
        EXPECT_EQ(with.pixelColor(edge * ratio), KeyboardPicture::kFocusFrameColour) << edge.x() << "," << edge.y();
    const QPoint inside(w / 2, h / 2);
    EXPECT_EQ(with.pixelColor(inside * ratio), without.pixelColor(inside * ratio)) << "the picture stays as it was";
    EXPECT_NE(keys->toolTip(), hint);
    EXPECT_TRUE(keys->toolTip().contains("play notes now")) << keys->toolTip().toStdString();

    // A click on the board draws; the keys still play.
    QTest::mouseClick(form->board(), Qt::LeftButton, {}, QPoint(100, 100));
    EXPECT_TRUE(keys->hasFocus());
    QTest::keyPress(keys, Qt::Key_Z);
    EXPECT_EQ(synth->panel.Pickeys.colour(), colours::green) << "Z played";
    QTest::keyRelease(keys, Qt::Key_Z);

    // Clicking the thumb of Slider9 gives that slider the focus, which must take the frame and the
    // changed tip away again.
    QTest::mouseClick(form->slider("Slider9"), Qt::LeftButton, {}, form->slider("Slider9")->thumbRect().center());
    ASSERT_FALSE(keys->hasFocus());
    EXPECT_EQ(keys->grab().toImage(), without) << "the frame is gone with the keys";
    EXPECT_EQ(keys->toolTip(), hint);
}

TEST_F(ControlTips, F1ShowsTheHelpFromAnyControlAndPlaysNoNote) {
    QTest::mouseClick(form->keys(), Qt::LeftButton);
    ASSERT_TRUE(form->keys()->hasFocus());
    QTest::keyClick(form->keys(), Qt::Key_F1);
    ASSERT_NE(form->helpDialog(), nullptr);
    EXPECT_TRUE(form->helpDialog()->isVisible());
    // Black means F1 played no note while the keyboard picture had the keys.
    EXPECT_EQ(synth->panel.Pickeys.colour(), colours::black) << "F1 played a note";
    DialogHelp* help = form->helpDialog();
    // The help is hidden and the main window reactivated, so the second F1 has to show the same
    // dialog again.
    help->hide();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    SliderWidget* tone = form->slider("Slidertone(0)");
    tone->setFocus();
    QTest::keyClick(tone, Qt::Key_F1);
    EXPECT_EQ(form->helpDialog(), help) << "the same dialog";
    EXPECT_TRUE(help->isVisible());
    // F1 must not move the focused slider's value either.
    EXPECT_EQ(tone->value(), 0);
}

// The history in plain words through the real window: each step names what changed as
// people know it, steps counted from 1, and a quick run of wheel notches or key presses on
// one slider is one step. The runs are timed by a clock the test sets.
#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QWheelEvent>
#include <functional>

#include "DocumentWindow.h"
#include "document/StateCommand.h"

using namespace ks;

namespace {
const QKeySequence kUndo("Ctrl+Z");
}  // namespace

class PlainWords : public ks::test::DocumentWindow {
protected:
    void SetUp() override {
        DocumentWindow::SetUp();
        document().setClock([this] { return nowMs; });
        form->setWide(true);
    }
    std::string undoText() const { return undoItem().toStdString(); }
    QString undoItem() const {
        for (QAction* a : form->documents()->editMenu()->actions())
            if (a->objectName() == "mnuundo") return a->text();
        return "(no undo item)";
    }
    int steps() { return document().history().index(); }
    int valueOf(const QString& slider) const { return form->slider(slider)->value(); }
    // Notches of the mouse wheel over a slider, away from the person (positive) or towards.
    void wheel(const QString& slider, int notches) {
        SliderWidget* s = form->slider(slider);
        const QPointF at = s->rect().center();
        QWheelEvent e(at, s->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(s, &e);
    }
    void dragThumb(const QString& slider, QPoint by) {
        SliderWidget* s = form->slider(slider);
        const QPoint from = s->thumbRect().center();
        QTest::mousePress(s, Qt::LeftButton, {}, from);
        for (int i = 1; i <= 4; ++i) QTest::mouseMove(s, from + by * i / 4);
        QTest::mouseRelease(s, Qt::LeftButton, {}, from + by);
    }

    qint64 nowMs = 100000;
};

// Every kind of change of the panel, each done once, as its undo item reads.
TEST_F(PlainWords, UndoNamesTheParameterAndTheStepCountedFromOne) {
    const struct {
        const char* what;
        std::function<void()> act;
        const char* undo;
    } cases[] = {
        {"key on a tone slider", [this] { keyOnSlider("Slidertone(4)", Qt::Key_PageDown); },
         "Undo Tone of step 5"},
        {"wheel on the last decay slider", [this] { wheel("slider1(31)", -1); }, "Undo Decay of step 32"},
        {"key on the first wave 1 slider", [this] { keyOnSlider("Slidertl1(0)", Qt::Key_Down); },
         "Undo Wave 1 of step 1"},
        {"wheel on a volume slider", [this] { wheel("VScroll1(16)", 1); }, "Undo Volume of step 17"},
        {"key on the tempo", [this] { keyOnSlider("sltempo", Qt::Key_Right); }, "Undo Tempo"},
        {"drag of the tempo", [this] { dragThumb("sltempo", QPoint(60, 0)); }, "Undo Tempo"},
        {"key on the length", [this] { keyOnSlider("Slider6", Qt::Key_Left); }, "Undo Length"},
        {"key on the second tone offset", [this] { keyOnSlider("Slider9", Qt::Key_PageDown); },
         "Undo Second tone offset"},
        {"draw mode", [this] { QTest::mouseClick(form->button("optraw(0)"), Qt::LeftButton); },
         "Undo Draw Mode"},
    };
    for (const auto& c : cases) {
        const int before = steps();
        nowMs += 5000;  // never within a run of the case before
        c.act();
        EXPECT_EQ(steps(), before + 1) << c.what;
        EXPECT_EQ(undoText(), c.undo) << c.what;
    }
}

// Each pen names the row it wrote: the row that changed is the one the label names.
TEST_F(PlainWords, AStrokeIsNamedAfterThePenAndThePenAfterTheRowItWrites) {
    const struct {
        int swatch;
        int row;  // in the grid's order, top to bottom
        const char* undo;
    } pens[] = {{0, 0, "Undo Stroke with the Tone pen"},       {1, 1, "Undo Stroke with the Wave 1 pen"},
                {2, 2, "Undo Stroke with the Wave 2 pen"},     {3, 3, "Undo Stroke with the AM speed 1 pen"},
                {6, 4, "Undo Stroke with the AM speed 2 pen"}, {4, 5, "Undo Stroke with the FM speed pen"},
                {5, 6, "Undo Stroke with the Volume pen"},     {7, 7, "Undo Stroke with the Decay pen"}};
    for (const auto& pen : pens) {
        pickColour(pen.swatch);
        const PanelValues before = values();
        stroke(across(2400));
        const PanelValues after = values();
        for (int r = 0; r < PanelValues::kRows; ++r)
            EXPECT_EQ(before.steps[r] != after.steps[r], r == pen.row) << "swatch " << pen.swatch << ", row " << r;
        EXPECT_EQ(undoText(), pen.undo) << "swatch " << pen.swatch;
    }
    // Undo takes the stroke back alone, and leaves the pen: picking it was no step.
    shortcut(kUndo);
    EXPECT_EQ(undoText(), "Undo Stroke with the Volume pen");
    EXPECT_EQ(synth->pen.colour, synth->panel.lblcolor[7].colour());
}

TEST_F(PlainWords, QuickNotchesOfOneSliderAreOneStepAndAPauseOfASecondStartsTheNext) {
    const int start = steps();
    const QString tone = "Slidertone(2)";
    wheel(tone, -1);
    const int first = valueOf(tone);
    ASSERT_NE(first, 0) << "the wheel moved the slider";
    nowMs += 400;
    wheel(tone, -1);
    nowMs += StateCommand::kMergeWindowMs - 1;  // each notch counts from the one before
    wheel(tone, -1);
    const int third = valueOf(tone);
    ASSERT_GT(third, first);
    EXPECT_EQ(steps(), start + 1) << "three notches, each within a second of the last";
    EXPECT_EQ(undoText(), "Undo Tone of step 3");

    nowMs += StateCommand::kMergeWindowMs;  // a whole second later
    wheel(tone, -1);
    EXPECT_EQ(steps(), start + 2) << "a notch a second after the last is a step of its own";

    // Another slider between two notches ends the run; so does a drag of the same slider.
    nowMs += 10;
    wheel("Slidertone(3)", -1);
    nowMs += 10;
    wheel(tone, 1);
    EXPECT_EQ(steps(), start + 4);
    nowMs += 10;
    keyOnSlider("sltempo", Qt::Key_Right);
    nowMs += 10;
    dragThumb("sltempo", QPoint(60, 0));
    EXPECT_EQ(steps(), start + 6) << "a drag is a step of its own";

    // Key presses run together as notches do.
    nowMs += 5000;
    keyOnSlider("Slidertl1(0)", Qt::Key_Down, 3);
    EXPECT_EQ(valueOf("Slidertl1(0)"), 3);
    EXPECT_EQ(steps(), start + 7);

    for (int i = 0; i < 6; ++i) shortcut(kUndo);
    EXPECT_EQ(valueOf(tone), third) << "undo took the notch after the pause back alone";
    shortcut(kUndo);
    EXPECT_EQ(valueOf(tone), 0) << "and the three quick notches together";
    EXPECT_EQ(steps(), start);
}

TEST_F(PlainWords, ARunThatEndsWhereItStartedLeavesNoStep) {
    keyOnSlider("sltempo", Qt::Key_Right);
    nowMs += 5000;
    const int before = steps();
    keyOnSlider("Slider9", Qt::Key_Down);
    ASSERT_EQ(values().Slider9, 2);
    nowMs += 100;
    keyOnSlider("Slider9", Qt::Key_Up);
    EXPECT_EQ(values().Slider9, 1);
    EXPECT_EQ(steps(), before) << "nothing changed";
    EXPECT_EQ(undoText(), "Undo Tempo");
}

// Saving ends a run: undo after it goes back to the saved values, not past them.
TEST_F(PlainWords, ARunDoesNotReachBackPastASave) {
    const QString tempo = "sltempo";
    keyOnSlider(tempo, Qt::Key_Right);
    const int saved = valueOf(tempo);
    ASSERT_TRUE(form->documents()->saveDocumentTo(file("saved.ksynth")));
    ASSERT_FALSE(title().contains('*'));
    nowMs += 100;
    keyOnSlider(tempo, Qt::Key_Right);
    EXPECT_TRUE(title().startsWith("saved.ksynth*")) << title().toStdString();
    shortcut(kUndo);
    EXPECT_EQ(valueOf(tempo), saved);
    EXPECT_FALSE(title().contains('*')) << title().toStdString();
}

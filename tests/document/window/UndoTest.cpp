// Undo and redo through the real window: one step per action of the person, values and
// board restored together, and note keys kept out of the history.
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QStyleOptionSlider>
#include <vector>

#include "DocumentWindow.h"
#include "document/DocumentFile.h"
#include "keyboard/qt/KeyboardPicture.h"

using namespace ks;

namespace {
// Ctrl+Y is a second redo shortcut; the first test uses both.
const QKeySequence kUndo("Ctrl+Z"), kRedo("Ctrl+Shift+Z"), kRedoToo("Ctrl+Y");

// One remembered moment: panel values and board together, with a label that failure messages
// print.
struct State {
    PanelValues values;
    QImage board;
    std::string what;
};

// The thumb of a slider, where a person grabs it.
QRect thumbOf(QSlider* s) {
    // The style option is filled from the slider's own settings, so the style reports where its
    // handle is drawn and the press lands on the handle.
    QStyleOptionSlider opt;
    opt.initFrom(s);
    opt.subControls = QStyle::SC_None;
    opt.activeSubControls = QStyle::SC_None;
    opt.orientation = s->orientation();
    opt.maximum = s->maximum();
    opt.minimum = s->minimum();
    opt.tickPosition = s->tickPosition();
    opt.tickInterval = s->tickInterval();
    // The layout direction read here comes from initFrom; only after that is the direction forced
    // to left-to-right.
    opt.upsideDown = s->orientation() == Qt::Horizontal ? s->invertedAppearance() != (opt.direction == Qt::RightToLeft)
                                                         : !s->invertedAppearance();
    opt.direction = Qt::LeftToRight;
    opt.sliderPosition = s->sliderPosition();
    opt.sliderValue = s->value();
    opt.singleStep = s->singleStep();
    opt.pageStep = s->pageStep();
    if (s->orientation() == Qt::Horizontal) opt.state |= QStyle::State_Horizontal;
    return s->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, s);
}
}  // namespace

class Undo : public ks::test::DocumentWindow {
protected:
    std::vector<State> states;
    // Called right after each action, so states[i] is what undo or redo must bring back for step
    // i.
    void remember(const std::string& what) { states.push_back({values(), board(), what}); }
    void expectState(const State& s, const std::string& when) {
        EXPECT_EQ(values(), s.values) << when << " " << s.what;
        EXPECT_EQ(board(), s.board) << when << " " << s.what;
    }
    void answerYes(QKeySequence keys) {
        // The shortcut opens a confirmation; the second callback gets that modal, requires it to
        // be a QMessageBox and presses Yes.
        answerModal([&] { shortcut(keys); },
                    [](QWidget* modal) {
                        auto* box = qobject_cast<QMessageBox*>(modal);
                        ASSERT_NE(box, nullptr);
                        QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
                    });
    }
    void dragThumb(QSlider* s, QPoint by) {
        const QPoint from = thumbOf(s).center();
        QTest::mousePress(s, Qt::LeftButton, {}, from);
        // Four intermediate moves, each a quarter further: with by = (60, 0) the pointer passes
        // +15, +30, +45 and +60 before release, yet the drag must make one history step.
        for (int i = 1; i <= 4; ++i) QTest::mouseMove(s, from + by * i / 4);
        QTest::mouseRelease(s, Qt::LeftButton, {}, from + by);
    }
};

TEST_F(Undo, EveryActionIsOneStepBackAndForth) {
    QDir(dir.path()).mkdir("x");
    // The pen is no part of the history: one for the whole test, the opened document's too.
    pickColour(0);
    {
        // A document to open at the end, unlike everything before.
        Document other{values(), board()};
        // The opened document differs from the state before it in Slider9 and step 0, so opening
        // is a real change with its own step.
        other.values.Slider9 = 20;
        other.values.steps[0].fill(3);
        writeDocumentFile(file("other.ksynth"), encodeDocument(other));
    }
    remember("start");
    stroke({{300, 1005}, {1500, 1500}, {2400, 1005}});
    remember("first stroke");
    stroke({{4000, 300}, {3000, 4000}});
    remember("second stroke");
    keyOnSlider("Slider9", Qt::Key_PageDown);
    remember("key on Slider9");
    form->setWide(true);
    dragThumb(form->slider("sltempo"), QPoint(60, 0));
    // Without a changed tempo, the drag would leave the state unchanged and make no step, which
    // would break the count below.
    ASSERT_NE(values().sltempo, states.back().values.sltempo) << "the drag moved the tempo";
    remember("tempo drag");
    QTest::mouseClick(form->button("optraw(0)"), Qt::LeftButton);
    remember("draw mode 1");
    QTest::mouseClick(form->button("cmdreset"), Qt::LeftButton);
    remember("reset");
    stroke({{100, 100}, {4900, 4900}});
    remember("third stroke");
    QTest::mouseClick(form->button("cmdnew"), Qt::LeftButton);
    remember("new");
    stroke({{100, 4900}, {4900, 100}});
    remember("fourth stroke");
    answerYes(QKeySequence("Ctrl+D"));
    remember("New Drawing");
    stroke({{2000, 100}, {2000, 4900}});
    remember("fifth stroke");
    answerYes(QKeySequence("Ctrl+R"));
    remember("Reset synth");
    ASSERT_TRUE(form->documents()->openDocumentFile(file("other.ksynth")));
    remember("open");

    // Fourteen states give thirteen steps; the start state is no step.
    EXPECT_EQ(document().history().count(), int(states.size()) - 1) << "one step per action";
    // Walks back from the last state to states[0], comparing values and board after every undo.
    for (size_t i = states.size() - 1; i > 0; --i) {
        shortcut(kUndo);
        expectState(states[i - 1], "undo to");
    }
    // Undo with an empty past must leave everything as it is.
    shortcut(kUndo);  // nothing left to undo
    expectState(states[0], "extra undo");
    for (size_t i = 1; i < states.size(); ++i) {
        // Odd steps redo with Ctrl+Shift+Z and even steps with Ctrl+Y, so both shortcuts are
        // checked.
        shortcut(i % 2 ? kRedo : kRedoToo);
        expectState(states[i], "redo to");
    }
}

TEST_F(Undo, UndoneStrokeIsPaintedOnTheBoardAndTheSoundFollowsTheRestoredValues) {
    pickColour(7);  // white: decay
    const int decayBefore = synth->panel.slider1[15].value();
    stroke(across(2400));
    ASSERT_EQ(synth->panel.slider1[15].value(), 12);
    auto shownOnLine = [this] {
        const QImage shown = form->board()->grab().toImage();
        const qreal ratio = shown.devicePixelRatio();
        // The stroke at 2400 is expected 2400 / 15 = 160 pixels below the border; the grabbed
        // image is in device pixels, hence the ratio.
        return shown.pixelColor(int(shown.width() / 2), int((DrawingBoard::kBorderPx + 2400 / 15) * ratio));
    };
    ASSERT_EQ(shownOnLine(), QColor(Qt::white));
    std::vector<int> heard;
    // The listener is added after the stroke, so only what the undo sends is recorded; exactly one
    // value means the undo notifies once.
    synth->panel.slider1[15].listen([&](int v) { heard.push_back(v); });
    shortcut(kUndo);
    EXPECT_EQ(heard, std::vector<int>{decayBefore}) << "the slider's listeners hear the undo";
    EXPECT_EQ(form->slider("slider1(15)")->value(), decayBefore) << "the widget shows it";
    EXPECT_EQ(shownOnLine(), QColor(Qt::black)) << "the undone line is gone from the screen";
}

TEST_F(Undo, NoteKeysNeverReachTheHistoryAndCtrlZPlaysNoNote) {
    stroke({{300, 300}, {3000, 3000}});
    const int steps = document().history().count();
    // The click gives the keyboard picture focus, where letter keys play notes.
    QTest::mouseClick(form->keys(), Qt::LeftButton);
    for (Qt::Key k : {Qt::Key_Z, Qt::Key_S, Qt::Key_X, Qt::Key_M}) QTest::keyClick(form->keys(), k);
    EXPECT_EQ(document().history().count(), steps);
    ASSERT_TRUE(synth->settle());
    EXPECT_EQ(synth->voice.tone1, 12) << "the keys played, M last";

    // With focus on the keys, Ctrl+Z reaches the widget where a plain Z plays a note.
    ASSERT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(form->keys()));
    shortcut(kUndo);
    ASSERT_TRUE(synth->settle());
    // The tone stays at M's 12, so the Z in Ctrl+Z played nothing.
    EXPECT_EQ(synth->voice.tone1, 12) << "Ctrl+Z played a note (Z is tone 1)";
    EXPECT_EQ(synth->panel.Pickeys.colour(), colours::black);
    // The undo still happened although the keyboard had focus.
    EXPECT_EQ(document().history().index(), steps - 1) << "Ctrl+Z undid the stroke";
}

TEST_F(Undo, NothingChangedMeansNoStep) {
    QTest::mouseClick(form->button("cmdnew"), Qt::LeftButton);  // the board is black already
    QTest::mouseClick(form->button("optraw(1)"), Qt::LeftButton);  // already selected
    QTest::mousePress(window(), Qt::LeftButton, {}, at(900, 900));
    QTest::mouseRelease(window(), Qt::LeftButton, {}, at(900, 900));  // a click draws nothing
    // None of the three actions changed values or board, so none may add a step.
    EXPECT_EQ(document().history().count(), 0);
}

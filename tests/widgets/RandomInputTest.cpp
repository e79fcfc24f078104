// Thousands of random user actions on the real window, then the invariants that must hold
// whatever happened: sliders in range, the position in range, one option per group.
#include <QAbstractSlider>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <cstdio>
#include <memory>
#include <random>

#include "WindowFixture.h"
#include "app/MainSurface.h"
#include "board/qt/DrawingBoard.h"
#include "dialogs/DialogHelp.h"
#include "dialogs/FrmAbout.h"
#include "keyboard/qt/KeyboardPicture.h"
#include "ui/SliderWidget.h"

using namespace ks;

namespace {

// Fixed, and printed at the start of the test, so a failing run can be repeated event for event.
constexpr unsigned kSeed = 20261213;
constexpr int kEvents = 20000;

// Every helper draws from the one generator, so the order of calls fixes the whole run; one draw
// added anywhere changes every later event.
class RandomInput : public test::WindowFixture {
protected:
    std::mt19937 rng{kSeed};
    // Inclusive at both ends: pick(0, 2) gives 0, 1 or 2.
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
    bool coin() { return pick(0, 1) == 1; }

    // Answers the next question that opens within a while, Yes or No at random. It keeps
    // looking, since an access key presses its button a moment after the key.
    void answerNextQuestionAtRandom() {
        // Drawn now, not when the question opens, so the answer keeps its place in the sequence of
        // draws.
        const bool yes = coin();
        // Parented to the window, so a timer still waiting when the window goes is destroyed with
        // it.
        auto* poll = new QTimer(form.get());
        // Shared so that every tick of the copied lambda counts against the same limit: after 500
        // ticks with no modal open, the timer stops and deletes itself without answering.
        auto tries = std::make_shared<int>(0);
        QObject::connect(poll, &QTimer::timeout, poll, [poll, yes, tries] {
            auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (!modal && ++*tries <= 500) return;
            poll->stop();
            poll->deleteLater();
            // A box with a Yes button is a question, answered with the choice drawn earlier.
            if (box && box->button(QMessageBox::Yes))
                box->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
            else if (modal)
                modal->reject();  // a file dialog, or a message with OK alone
        });
        poll->start(1);
    }

    // A point in window coordinates, up to margin pixels past each edge; clickSomewhere passes 0,
    // so its points stay inside.
    QPoint anywhere(int margin) {
        return QPoint(pick(-margin, form->width() + margin), pick(-margin, form->height() + margin));
    }

    void mouseMoveWithButtons(QWidget* w, QPoint pos, Qt::MouseButtons buttons) {
        // Built by hand so the move carries the held buttons as its state, as a drag does, with no
        // button of its own.
        QMouseEvent move(QEvent::MouseMove, pos, w->mapToGlobal(pos), Qt::NoButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(w, &move);
    }

    void clickSomewhere() {
        const QPoint p = anywhere(0);
        // The deepest child under the point, or the surface where there is none, is the widget a
        // real click would reach.
        QWidget* target = form->surface()->childAt(p);
        if (!target) target = form->surface();
        const Qt::MouseButton b = std::array{Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}[pick(0, 2)];
        // Buttons that open questions get an answer queued first.
        if (auto* button = qobject_cast<QPushButton*>(target); button && button->objectName() == "cmdexit")
            answerNextQuestionAtRandom();
        // The point is in surface coordinates; mapFrom turns it into the target's own.
        QTest::mouseClick(target, b, Qt::NoModifier, target->mapFrom(form->surface(), p));
    }

    void strokeOnBoard() {
        auto* board = form->board();
        // Right button one time in five, left otherwise.
        const Qt::MouseButton b = pick(0, 4) == 0 ? Qt::RightButton : Qt::LeftButton;
        QTest::mousePress(board, b, Qt::NoModifier, QPoint(pick(0, 340), pick(0, 340)));
        const int moves = pick(1, 12);
        for (int i = 0; i < moves; ++i) {
            const int far = pick(0, 3) == 0 ? 5000 : 400;  // now and then thousands of pixels away
            mouseMoveWithButtons(board, QPoint(pick(-far, far), pick(-far, far)), b);
        }
        // The release lands anywhere from -600 to 900, often off the board.
        QTest::mouseRelease(board, b, Qt::NoModifier, QPoint(pick(-600, 900), pick(-600, 900)));
    }

    void pressKeys() {
        static const int keys[] = {Qt::Key_Z, Qt::Key_S, Qt::Key_X, Qt::Key_D, Qt::Key_C, Qt::Key_V, Qt::Key_G,
                                   Qt::Key_B, Qt::Key_H, Qt::Key_N, Qt::Key_J, Qt::Key_M, Qt::Key_A, Qt::Key_Q,
                                   Qt::Key_1, Qt::Key_Space, Qt::Key_Return, Qt::Key_Escape, Qt::Key_Up,
                                   Qt::Key_PageDown, Qt::Key_Tab, Qt::Key_F1};
        // NoModifier is listed twice, so two presses in five carry no modifier.
        static const Qt::KeyboardModifiers mods[] = {Qt::NoModifier, Qt::ShiftModifier, Qt::NoModifier,
                                                     Qt::ControlModifier, Qt::AltModifier};
        // Half the time the keyboard picture, otherwise whatever has focus, falling back to the
        // window when nothing has.
        QWidget* target = coin() ? static_cast<QWidget*>(form->keys()) : QApplication::focusWidget();
        if (!target) target = form.get();
        const int key = keys[pick(0, std::size(keys) - 1)];
        const auto mod = mods[pick(0, std::size(mods) - 1)];
        // Ctrl+D, Ctrl+Q and the exit button's access key Alt+X ask a question; Ctrl+S asks for a file.
        if ((mod == Qt::ControlModifier && (key == Qt::Key_D || key == Qt::Key_Q || key == Qt::Key_S)) ||
            (mod == Qt::AltModifier && key == Qt::Key_X))
            answerNextQuestionAtRandom();
        QTest::keyPress(target, static_cast<Qt::Key>(key), mod);
        // One press in four gets no release, so keys stay down across later events.
        if (pick(0, 3) != 0) QTest::keyRelease(target, static_cast<Qt::Key>(key), mod);
    }

    void moveASlider() {
        auto sliders = form->findChildren<SliderWidget*>();
        auto* s = sliders[pick(0, sliders.size() - 1)];
        switch (pick(0, 2)) {
            case 0: s->setValue(pick(-5000, 5000)); break;  // as a drag would, the widget clamps
            case 1: QTest::keyClick(s, coin() ? Qt::Key_PageDown : Qt::Key_Up); break;
            // The slider's own actions, which move it by its own steps or to its end rather than
            // to a set value.
            default: s->triggerAction(coin() ? QAbstractSlider::SliderToMaximum : QAbstractSlider::SliderPageStepSub);
        }
    }

    void command() {
        // Twelve outcomes, one in twelve each; the dialogs opened here are not closed except by
        // case 10.
        switch (pick(0, 11)) {
            case 0: form->cmdplay_Click(); break;
            case 1: form->cmdstop_Click(); break;
            case 2: form->cmdreset_Click(); break;
            case 3: form->cmdnew_Click(); break;
            // The answer is queued before the call, since the question opens while the call runs.
            case 4: answerNextQuestionAtRandom(); form->mnunew_Click(); break;
            case 5: answerNextQuestionAtRandom(); form->mnureset_Click(); break;
            case 6: answerNextQuestionAtRandom(); form->exitCommand(); break;
            case 7: form->setWide(coin()); break;
            case 8: form->showHelp(); break;
            case 9: form->showAbout(); break;
            // Hides the help window and closes the about window, each only where it exists.
            case 10:
                if (auto* d = form->helpDialog()) d->hide();
                if (auto* d = form->aboutDialog()) d->close();
                break;
            default: synth->panel.sltempo.setValue(pick(1, 40)); break;  // keep steps coming
        }
    }
};

// An ASSERT in a helper ends only the helper on failure; the test goes on to its later checks.
void expectInRange(const Slider& s, const char* what, int i) {
    ASSERT_GE(s.value(), s.min()) << what << "(" << i << ")";
    ASSERT_LE(s.value(), s.max()) << what << "(" << i << ")";
}

}  // namespace

TEST_F(RandomInput, TwentyThousandEventsLeaveEveryValueInRange) {
    std::printf("random input: seed %u, %d events\n", kSeed, kEvents);
    for (int n = 0; n < kEvents; ++n) {
        // Clicks, strokes, keys and sliders two in ten each, commands and idling one in ten: about
        // 4000, 4000, 4000, 4000, 2000 and 2000 of the 20000 events.
        switch (pick(0, 9)) {
            case 0: case 1: clickSomewhere(); break;
            case 2: case 3: strokeOnBoard(); break;
            case 4: case 5: pressKeys(); break;
            case 6: case 7: moveASlider(); break;
            case 8: command(); break;
            // One idle turn in ten runs the loop for 1 to 5 ms so timers fire; the rest only
            // handle what is pending.
            default: if (pick(0, 9) == 0) runFor(pick(1, 5)); else QApplication::processEvents();
        }
    }
    // Lets pending timers, an answer still polling among them, run before the checks.
    runFor(20);

    auto& p = synth->panel;
    const char* rowNames[] = {"Slidertone", "Slidertl1", "Sliderw21", "Slideramsp1",
                              "Slideramsp21", "Sliderfm1", "VScroll1", "slider1"};
    // k walks rowNames alongside stepRows, so the names must follow the order in which stepRows
    // gives the rows.
    int k = 0;
    for (auto* row : p.stepRows()) {
        for (int i = 0; i < kSteps; ++i) expectInRange((*row)[i], rowNames[k], i);
        ++k;
    }
    for (const Slider* s : {&p.Slider6, &p.Slider9, &p.sltempo, &p.Sliderdraw}) expectInRange(*s, "single", 0);
    EXPECT_GE(synth->stepno(), 0);
    EXPECT_LE(synth->stepno(), 31);
    for (const OptionGroup* g : {&p.Optos1, &p.Optos2, &p.optraw}) {
        int selected = 0;
        // isSelected adds as 0 or 1, so the sum is how many options of the group are selected,
        // which must be exactly one.
        for (int i = 0; i < g->members(); ++i) selected += g->isSelected(i);
        EXPECT_EQ(selected, 1);
    }
    // The engine settles first, so the voice read is the one after the last event.
    ASSERT_TRUE(synth->settle());
    const VoiceState& v = synth->voice;
    EXPECT_TRUE(v.damount >= 0 && v.damount <= 25) << v.damount;
    EXPECT_TRUE(v.level >= 0 && v.level <= 100) << v.level;
    EXPECT_TRUE(v.tone1 >= 0 && v.tone1 <= 24) << v.tone1;
    EXPECT_TRUE(v.tone2 >= 0 && v.tone2 <= 48) << v.tone2;
    EXPECT_TRUE(v.amp1 >= 0 && v.amp1 <= 100) << v.amp1;
    EXPECT_TRUE(v.amp2 >= 0 && v.amp2 <= 100) << v.amp2;
    // amsp, fmsp and amsp2 take the pen's height as computed, even outside the board.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "no question left open";
}

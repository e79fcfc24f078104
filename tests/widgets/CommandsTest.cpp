// The main window's buttons, menu shortcuts and questions, driven with real input events.
#include <QAction>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <memory>
#include <vector>

#include "WindowFixture.h"
#include "board/qt/DrawingBoard.h"
#include "dialogs/DialogHelp.h"
#include "dialogs/FrmAbout.h"
#include "keyboard/qt/KeyboardPicture.h"
#include "ui/LampWidget.h"

using namespace ks;

namespace {

// What a question box showed, as the test found it.
struct Question {
    // Set only by the polling timer, and only once, for the first message box it finds; a Question
    // from a call that showed no box keeps every field at these defaults.
    bool asked = false;
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

// Yes and No click that named button, while Enter and Escape go as keys to the box's focused
// widget, so what they choose depends on the box's default and escape buttons; that is how the
// tests read which answer is the default.
enum class Answer { Yes, No, Enter, Escape };

// Flattens every slider of every step row, row by row, then appends the length slider Slider6, so
// two snapshots compare equal only if each slider holds the same value in the same place.
std::vector<int> patternValues(ControlPanel& p) {
    std::vector<int> values;
    for (StepRow* row : p.stepRows())
        for (const Slider& s : *row) values.push_back(s.value());
    values.push_back(p.Slider6.value());
    return values;
}

// Counts pixels whose RGB part is not zero, ignoring alpha: opaque black 0xFF000000 masks to 0 and
// counts as unlit, while white 0xFFFFFFFF counts as lit; a cleared board gives 0.
int litPixels(const QImage& picture) {
    int lit = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if ((picture.pixel(x, y) & 0xFFFFFF) != 0) ++lit;
    return lit;
}

}  // namespace

class Commands : public ks::test::WindowFixture {
protected:
    // The window is made active and awaited, because the key clicks and shortcuts below only reach
    // an active window.
    void SetUp() override {
        WindowFixture::SetUp();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }

    // Answers the next question box from inside its own event loop, as soon as it is open.
    QTimer* answerNextQuestion(Question& seen, Answer answer) {
        // Parented to the form so the form deletes it if nothing else does; ask() also owns it and
        // deletes it as soon as the action returns.
        auto* poll = new QTimer(form.get());
        // Captures `seen` by reference, so the timer must be gone before `seen` is; ask() resets
        // the timer before it returns the Question.
        QObject::connect(poll, &QTimer::timeout, poll, [poll, &seen, answer] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // The asked flag keeps the lambda from answering a second box or recording twice if
            // the timer fires again before stop takes effect.
            if (!box || seen.asked) return;
            poll->stop();
            seen.asked = true;
            seen.title = box->windowTitle();
            seen.text = box->text();
            seen.icon = box->icon();
            // Converts the default push button back to its standard button; a box with no default
            // gives NoButton.
            seen.defaultButton = box->standardButton(box->defaultButton());
            QWidget* focus = box->focusWidget() ? box->focusWidget() : box;
            switch (answer) {
                case Answer::Yes: QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton); break;
                case Answer::No: QTest::mouseClick(box->button(QMessageBox::No), Qt::LeftButton); break;
                case Answer::Enter: QTest::keyClick(focus, Qt::Key_Return); break;
                case Answer::Escape: QTest::keyClick(focus, Qt::Key_Escape); break;
            }
        });
        // A 1 ms interval lets the timer fire inside the modal box's own event loop, since the
        // action blocks in that loop until the box is answered.
        poll->start(1);
        return poll;
    }

    // Gives a window the keyboard focus, as the window manager does on a click on it.
    static void focusWindow(QWidget* window) {
        // Offscreen, a window does not become active by itself, so this is set directly and then
        // checked so a later key click goes where the test expects.
        QApplication::setActiveWindow(window);
        ASSERT_EQ(QApplication::activeWindow(), window);
    }

    // Runs `action` with the next question answered; then gives the focus back to the window
    // that had it, as a window manager does when a message box goes (offscreen does not).
    Question ask(const std::function<void()>& action, Answer answer) {
        // Remembered before the action, because answering the box leaves the active window unset
        // offscreen.
        QWidget* active = QApplication::activeWindow();
        Question seen;
        // If no box appeared, resetting the pointer deletes the timer, so it cannot answer a
        // question asked by a later step.
        std::unique_ptr<QTimer> poll(answerNextQuestion(seen, answer));
        action();  // a question holds it until answered
        poll.reset();
        // Focus is only handed back when a box actually took it away.
        if (seen.asked && active) focusWindow(active);
        return seen;
    }

    // A white stroke across the board.
    void drawStroke() {
        // Press at (40,40), two moves with the button held, then release at (200,60), so the board
        // sees one continuous stroke.
        QWidget* board = form->board();
        QTest::mousePress(board, Qt::LeftButton, {}, QPoint(40, 40));
        QTest::mouseMove(board, QPoint(120, 90));
        QTest::mouseMove(board, QPoint(200, 60));
        QTest::mouseRelease(board, Qt::LeftButton, {}, QPoint(200, 60));
    }

    void ctrl(QWidget* target, Qt::Key key) { QTest::keyClick(target, key, Qt::ControlModifier); }

    // Counts every help dialog that is a child of the form, hidden or not, whereas aboutDialogs()
    // counts only visible ones, because a closed about dialog stays a child until its deferred
    // deletion runs.
    int helpDialogs() const { return form->findChildren<DialogHelp*>().size(); }
    int aboutDialogs() const {
        int open = 0;
        for (auto* d : form->findChildren<FrmAbout*>())
            if (d->isVisible()) ++open;
        return open;
    }
};

// Each action is found by object name, and its caption and shortcut are compared; a missing action
// stops the test with that name.
TEST_F(Commands, MenuItemsCarryTheirCaptionsAndShortcuts) {
    struct Item { const char* name; const char* text; QKeySequence keys; };
    const Item items[] = {{"mnunew", "New Drawing", QKeySequence("Ctrl+D")},
                          {"mnureset", "Reset synth", QKeySequence("Ctrl+R")},
                          {"mnexit", "Exit", QKeySequence("Ctrl+Q")},
                          {"mnuinfo", "info", QKeySequence("Ctrl+H")},
                          {"mnuabout", "About", QKeySequence("Ctrl+A")}};
    for (const auto& item : items) {
        auto* action = form->findChild<QAction*>(item.name);
        ASSERT_NE(action, nullptr) << item.name;
        EXPECT_EQ(action->text(), item.text);
        EXPECT_EQ(action->shortcut(), item.keys) << item.name;
    }
    EXPECT_EQ(form->findChild<QMenu*>("mnufile")->title(), "&file");
    EXPECT_EQ(form->findChild<QMenu*>("mnuhelp")->title(), "&Help");
    EXPECT_EQ(form->button("cmdexit")->text(), "E&xit");
}

// Only the Yes case ends the program; Enter leaves it running, which shows No is the default, and
// Escape also leaves it running.
TEST_F(Commands, ExitAsksWithNoAsTheDefaultAndOnlyYesEnds) {
    struct Case { const char* how; Answer answer; bool ends; };
    const Case cases[] = {{"Enter", Answer::Enter, false}, {"No", Answer::No, false},
                          {"Escape", Answer::Escape, false}, {"Yes", Answer::Yes, true}};
    for (const auto& c : cases) {
        // The fixture's terminated flag is cleared before each case, so a Yes in one case cannot
        // leak into the next.
        terminated = false;
        const Question q = ask([&] { QTest::mouseClick(form->button("cmdexit"), Qt::LeftButton); }, c.answer);
        ASSERT_TRUE(q.asked) << c.how;
        EXPECT_EQ(q.text, "Exit Kreidon Synth?");
        EXPECT_EQ(q.title, "Exit Kreidon");
        EXPECT_EQ(q.icon, QMessageBox::Critical);
        EXPECT_EQ(q.defaultButton, QMessageBox::No);
        EXPECT_EQ(terminated, c.ends) << c.how;
    }
}

TEST_F(Commands, ExitAnsweredNoLeavesTheSoundAndTheClockRunning) {
    // Tempo 10 makes the steps advance quickly enough for the wait below.
    synth->panel.sltempo.setValue(10);
    QTest::mouseClick(form->button("cmdplay"), Qt::LeftButton);
    // Enter chooses the default, No, as shown by the previous test.
    const Question q = ask([&] { ctrl(form.get(), Qt::Key_Q); }, Answer::Enter);
    ASSERT_TRUE(q.asked);
    EXPECT_FALSE(terminated);
    EXPECT_TRUE(synth->panel.Timer1.enabled());
    const int before = synth->stepno();
    // Polls until the step number moves on from the value read just after the question.
    EXPECT_TRUE(test::waitUntil([&] { return synth->stepno() != before; })) << "the sequencer goes on after a No";
}

TEST_F(Commands, EveryWayToExitAsksTheSameQuestion) {
    // The button, its access key Alt+X, the menu shortcut Ctrl+Q, also from the keyboard picture.
    QTest::mouseClick(form->keys(), Qt::LeftButton);
    ASSERT_TRUE(form->keys()->hasFocus());
    const std::function<void()> ways[] = {
        [&] { QTest::mouseClick(form->button("cmdexit"), Qt::LeftButton); },
        [&] {
            QTest::keyClick(form.get(), Qt::Key_X, Qt::AltModifier);
            // An access key holds its button down visibly, and clicks it a moment later.
            EXPECT_TRUE(test::waitUntil([&] { return !form->button("cmdexit")->isDown(); }));
        },
        [&] { ctrl(form.get(), Qt::Key_Q); },
        [&] { ctrl(form->keys(), Qt::Key_Q); },
    };
    for (const auto& way : ways) {
        // The pointer difference gives the index 0 to 3 of the way being run.
        SCOPED_TRACE(&way - ways);
        terminated = false;
        const Question q = ask(way, Answer::Yes);
        ASSERT_TRUE(q.asked);
        EXPECT_EQ(q.text, "Exit Kreidon Synth?");
        EXPECT_TRUE(terminated);
    }
}

TEST_F(Commands, NewButtonClearsAtOnceWhileNewDrawingAsks) {
    drawStroke();
    ASSERT_GT(litPixels(form->board()->picture()), 0);
    // No box is expected here; the timer never finds one, and ask() deletes it and returns a
    // Question with asked false.
    const Question none = ask([&] { QTest::mouseClick(form->button("cmdnew"), Qt::LeftButton); }, Answer::No);
    EXPECT_FALSE(none.asked) << "the button asks nothing";
    EXPECT_EQ(litPixels(form->board()->picture()), 0);

    drawStroke();
    const QImage drawn = form->board()->picture();
    const Question no = ask([&] { ctrl(form.get(), Qt::Key_D); }, Answer::No);
    ASSERT_TRUE(no.asked);
    EXPECT_EQ(no.text, "New Drawing?");
    EXPECT_EQ(no.title, "New Drawing");
    EXPECT_EQ(no.icon, QMessageBox::Question);
    EXPECT_EQ(no.defaultButton, QMessageBox::Yes);
    EXPECT_EQ(form->board()->picture(), drawn) << "No keeps the drawing";

    // Enter clears the board here, unlike the exit question, because this box's default is Yes.
    const Question enter = ask([&] { ctrl(form.get(), Qt::Key_D); }, Answer::Enter);
    ASSERT_TRUE(enter.asked);
    EXPECT_EQ(litPixels(form->board()->picture()), 0) << "Enter answers Yes here";
}

// The Reset button acts at once and sets decay step 6 to 0, while Ctrl+R asks and on Yes sets that
// decay to 10 and also clears the board.
TEST_F(Commands, ResetButtonAndResetSynthDifferInTheQuestionAndTheDecay) {
    auto& p = synth->panel;
    p.Slidertone[4].setValue(9);
    p.slider1[5].setValue(3);
    QTest::mouseClick(form->button("cmdreset"), Qt::LeftButton);
    EXPECT_EQ(p.Slidertone[4].value(), 0);
    EXPECT_EQ(p.slider1[5].value(), 0);

    p.Slidertone[4].setValue(9);
    drawStroke();
    // The snapshot is taken after the stroke, because drawing can write into the pattern.
    const auto pattern = patternValues(p);
    const QImage drawn = form->board()->picture();
    const Question no = ask([&] { ctrl(form.get(), Qt::Key_R); }, Answer::No);
    ASSERT_TRUE(no.asked);
    EXPECT_EQ(no.text, "Reset Synth?");
    EXPECT_EQ(no.title, "Reset Synth");
    EXPECT_EQ(no.icon, QMessageBox::Question);
    EXPECT_EQ(no.defaultButton, QMessageBox::Yes);
    EXPECT_EQ(patternValues(p), pattern);
    EXPECT_EQ(form->board()->picture(), drawn);

    const Question yes = ask([&] { ctrl(form.get(), Qt::Key_R); }, Answer::Yes);
    ASSERT_TRUE(yes.asked);
    EXPECT_EQ(p.Slidertone[4].value(), 0);
    EXPECT_EQ(p.slider1[5].value(), 10);
    EXPECT_EQ(litPixels(form->board()->picture()), 0);
}

// Pressing the wide button twice stays wide, and setWide(false) while narrow stays narrow; height,
// position and pattern are unchanged throughout.
TEST_F(Commands, WidthButtonsSetTheirWidthWhateverTheCurrentOne) {
    const int height = form->height();
    const QPoint pos = form->pos();
    auto* wide = form->button("Command2");
    auto* narrow = form->button("Command3");
    EXPECT_EQ(form->width(), Form1::kNarrowClientWidth);
    const auto pattern = patternValues(synth->panel);
    QTest::mouseClick(wide, Qt::LeftButton);
    EXPECT_EQ(form->width(), Form1::kWideClientWidth);
    QTest::mouseClick(wide, Qt::LeftButton);
    EXPECT_EQ(form->width(), Form1::kWideClientWidth);
    QTest::mouseClick(narrow, Qt::LeftButton);
    EXPECT_EQ(form->width(), Form1::kNarrowClientWidth);
    form->setWide(false);
    EXPECT_EQ(form->width(), Form1::kNarrowClientWidth);
    EXPECT_EQ(form->height(), height);
    EXPECT_EQ(form->pos(), pos);
    EXPECT_EQ(patternValues(synth->panel), pattern);
}

TEST_F(Commands, HelpButtonInfoAndCtrlHShowOneHelpDialog) {
    QTest::mouseClick(form->button("cmdhelp"), Qt::LeftButton);
    // The form keeps a single help dialog, and the later opens below must hand back this same
    // pointer.
    DialogHelp* first = form->helpDialog();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(first->isModal());
    QTest::mouseClick(form->button("cmdhelp"), Qt::LeftButton);
    form->findChild<QAction*>("mnuinfo")->trigger();
    ctrl(form.get(), Qt::Key_H);
    EXPECT_EQ(form->helpDialog(), first);
    EXPECT_EQ(helpDialogs(), 1);

    // The dialog's own ">" widens the main window and leaves the dialog open.
    QTest::mouseClick(first->findChild<QPushButton*>("Command2"), Qt::LeftButton);
    EXPECT_EQ(form->width(), Form1::kWideClientWidth);
    QTest::mouseClick(first->findChild<QPushButton*>("Command2"), Qt::LeftButton);
    EXPECT_EQ(form->width(), Form1::kWideClientWidth);
    EXPECT_TRUE(first->isVisible());
}

TEST_F(Commands, ShortcutsWorkFromTheKeyboardPictureAndFromTheDialogs) {
    QTest::mouseClick(form->keys(), Qt::LeftButton);
    ASSERT_TRUE(form->keys()->hasFocus());
    ctrl(form->keys(), Qt::Key_H);
    DialogHelp* help = form->helpDialog();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());

    // The dialog is made the active window before its key click, so the shortcut is handled from
    // the dialog's window.
    focusWindow(help);
    ctrl(help, Qt::Key_A);
    FrmAbout* about = form->aboutDialog();
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->isVisible());

    focusWindow(about);
    ctrl(about, Qt::Key_H);
    EXPECT_EQ(form->helpDialog(), help);
    EXPECT_EQ(helpDialogs(), 1);

    // The question is answered No, so the program keeps running and the test can go on.
    const Question q = ask([&] { ctrl(about, Qt::Key_Q); }, Answer::No);
    EXPECT_TRUE(q.asked) << "Ctrl+Q asks from the about dialog too";
    EXPECT_FALSE(terminated);
}

TEST_F(Commands, ThePlayKeysAndTheBoardWorkWhileADialogIsOpen) {
    ctrl(form.get(), Qt::Key_H);
    ctrl(form.get(), Qt::Key_A);
    ASSERT_NE(form->helpDialog(), nullptr);
    ASSERT_NE(form->aboutDialog(), nullptr);

    QTest::mouseClick(form->keys(), Qt::LeftButton);
    // The key stays pressed until the synth has settled and the tone is read, so the note is still
    // held during the check.
    QTest::keyPress(form->keys(), Qt::Key_X);
    ASSERT_TRUE(synth->settle());
    EXPECT_EQ(synth->voice.tone1, 3);
    QTest::keyRelease(form->keys(), Qt::Key_X);

    drawStroke();
    EXPECT_GT(litPixels(form->board()->picture()), 0);
    EXPECT_TRUE(form->helpDialog()->isVisible());
    EXPECT_TRUE(form->aboutDialog()->isVisible());
}

TEST_F(Commands, HammeringCommandsNeverMakesASecondDialogNorLosesWork) {
    auto& p = synth->panel;
    p.Slidertone[2].setValue(7);
    p.VScroll1[9].setValue(33);
    drawStroke();
    const auto pattern = patternValues(p);
    const QImage drawn = form->board()->picture();

    for (int round = 0; round < 5; ++round) {
        QTest::mouseClick(form->button("cmdhelp"), Qt::LeftButton);
        ctrl(form.get(), Qt::Key_A);
        ctrl(form.get(), Qt::Key_H);
        ctrl(form.get(), Qt::Key_A);
        // Every question answered No, one of them by Enter, with both dialogs open.
        const std::pair<Qt::Key, Answer> questions[] = {
            {Qt::Key_D, Answer::No}, {Qt::Key_R, Answer::Escape}, {Qt::Key_Q, Answer::Enter}};
        // Each question gets a different way of saying no: the No button for New, Escape for
        // Reset, and Enter (default No) for Exit, so nothing may change.
        for (const auto& [key, answer] : questions) {
            const Question q = ask([&] { ctrl(form.get(), key); }, answer);
            ASSERT_TRUE(q.asked);
        }
        // Close the about dialog and ask for it again before its deletion has run.
        FrmAbout* about = form->aboutDialog();
        ASSERT_NE(about, nullptr);
        // Escape closes the about dialog, and showAbout() runs before its deferred deletion, so
        // the new dialog must survive the old one's deletion.
        QTest::keyClick(about, Qt::Key_Escape);
        form->showAbout();
        QTest::mouseClick(form->helpDialog()->findChild<QPushButton*>("OKButton"), Qt::LeftButton);
        // The narrow button, then help, then the help dialog's Command2 leave the window wide at
        // the end of each round.
        QTest::mouseClick(form->button("Command3"), Qt::LeftButton);
        QTest::mouseClick(form->button("cmdhelp"), Qt::LeftButton);
        QTest::mouseClick(form->helpDialog()->findChild<QPushButton*>("Command2"), Qt::LeftButton);
        // Runs the pending deferred deletions now, so the dialog counts below see the old about
        // dialog gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(helpDialogs(), 1);
        EXPECT_EQ(aboutDialogs(), 1);
        ASSERT_NE(form->aboutDialog(), nullptr);
        EXPECT_TRUE(form->aboutDialog()->isVisible()) << "the new about dialog survives the old one's deletion";
        EXPECT_EQ(form->width(), Form1::kWideClientWidth);
    }
    EXPECT_FALSE(terminated);
    EXPECT_EQ(patternValues(p), pattern);
    EXPECT_EQ(form->board()->picture(), drawn);
}

// The help and about dialogs, shown from the real main window.
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <vector>

#include "WindowFixture.h"
#include "dialogs/DialogHelp.h"
#include "dialogs/FrmAbout.h"
#include "keyboard/qt/KeyboardPicture.h"
#include "ui/Twips.h"

using namespace ks;

namespace {

// The expected colours; kDarkRed is also the dialog background that expectFixedDialog samples
// inside the outline.
const QColor kDarkRed(128, 0, 0);
const QColor kLightGrey(192, 192, 192);
const QColor kBlack(0, 0, 0);

// One expected label: its object name, its text, its box in twips (converted through twipsRect
// before it is compared with the pixel geometry), its text colour, its font size in pixels and its
// horizontal alignment.
struct LabelRow {
    const char* name;
    QString text;
    QRect twips;
    QColor colour;
    int fontPixels;  // points at 96 dpi
    Qt::Alignment align;
};

// Finds each row's label by object name and checks every field, tagging failures with the name.
// The ASSERT returns only from this helper, so a missing label stops the remaining rows but not
// the calling test.
void expectLabels(QWidget* dialog, const std::vector<LabelRow>& rows) {
    for (const auto& row : rows) {
        auto* label = dialog->findChild<QLabel*>(row.name);
        ASSERT_NE(label, nullptr) << row.name;
        EXPECT_EQ(label->text(), row.text) << row.name;
        EXPECT_EQ(label->geometry(), twipsRect(row.twips.x(), row.twips.y(), row.twips.width(), row.twips.height()))
            << row.name;
        EXPECT_EQ(label->palette().color(QPalette::WindowText), row.colour) << row.name;
        EXPECT_EQ(label->font().pixelSize(), row.fontPixels) << row.name;
        // Only the horizontal bits are compared, so a vertical alignment flag set on a label does
        // not fail its row.
        EXPECT_EQ(label->alignment() & Qt::AlignHorizontal_Mask, row.align) << row.name;
        // A label that filled its own background would cover the dark red behind its text.
        EXPECT_FALSE(label->autoFillBackground()) << row.name << " is transparent";
    }
}

// Walks the focus chain from `from` to the next widget whose policy accepts Tab focus. If no other
// widget accepts it, the walk comes round and returns `from` itself.
QWidget* nextTabStop(QWidget* from) {
    QWidget* w = from->nextInFocusChain();
    while (w != from && !(w->focusPolicy() & Qt::TabFocus)) w = w->nextInFocusChain();
    return w;
}

// Checks that the dialog is fixed at `client`: size, minimum and maximum all equal, no minimize or
// maximize button, a close button, and not modal. It also samples one pixel 30 from the right and
// 5 from the bottom; for help's 402 by 490 that is (372, 485).
void expectFixedDialog(QDialog* dialog, QSize client) {
    EXPECT_EQ(dialog->size(), client);
    EXPECT_EQ(dialog->minimumSize(), client);
    EXPECT_EQ(dialog->maximumSize(), client);
    EXPECT_FALSE(dialog->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(dialog->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(dialog->isModal());
    // A blank spot inside the outline shows the dark red background.
    EXPECT_EQ(dialog->grab().toImage().pixelColor(client.width() - 30, client.height() - 5), kDarkRed);
}

}  // namespace

// Runs on the real main window and synth from WindowFixture, and adds helpers that open each
// dialog the way the window does.
class Dialogs : public ks::test::WindowFixture {
protected:
    // Opens help by clicking the window's cmdhelp button, then reads back the dialog the window
    // holds. EXPECT rather than ASSERT lets a null be reported and returned to the caller's
    // ASSERT_NE.
    DialogHelp* openHelp() {
        QTest::mouseClick(form->button("cmdhelp"), Qt::LeftButton);
        DialogHelp* help = form->helpDialog();
        EXPECT_NE(help, nullptr);
        return help;
    }
    // Opens About through the window's showAbout call and checks that it is shown. It may return
    // null, which each caller checks before use.
    FrmAbout* openAbout() {
        form->showAbout();
        FrmAbout* about = form->aboutDialog();
        EXPECT_NE(about, nullptr);
        EXPECT_TRUE(about && about->isVisible());
        return about;
    }
    // Lets the deletion of a closed dialog run.
    // (Outside the application's own event loop a nested loop does not run them.)
    void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

// Checks help's title, its fixed 402 by 490 size and each label's text, box and style. It then
// checks the two buttons, the two-stop tab cycle and the two pictures with their pixmap sizes.
TEST_F(Dialogs, HelpShowsItsTextsWhereTheyBelong) {
    DialogHelp* help = openHelp();
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->windowTitle(), "Kreidon Synth HELP");
    expectFixedDialog(help, QSize(402, 490));
    // The runs of 43 and 8 spaces leave a gap in the label's text for the Command2 button. The
    // next test checks that the button really sits in that gap.
    const QString advanced = "Advanced controls:" + QString(43, ' ') + "Press the" + QString(8, ' ') +
                             "button in the bottom right corner";
    expectLabels(help, {
        {"Label2", "HELP", {3600, 360, 735, 375}, QColor(192, 192, 0), 18, Qt::AlignLeft},
        {"Label1", "Press play and draw a picture", {360, 1080, 3855, 495}, kLightGrey, 18, Qt::AlignLeft},
        {"Label3", "Pick a colour", {360, 1560, 4215, 495}, kBlack, 16, Qt::AlignLeft},
        {"Label4", "Grey is a good one to start with", {360, 1920, 3735, 375}, kBlack, 16, Qt::AlignLeft},
        {"Label7", "Draw on the Kreidon", {360, 2280, 4935, 375}, kBlack, 16, Qt::AlignLeft},
        {"Label12", "Press ", {360, 2760, 4935, 375}, kBlack, 16, Qt::AlignLeft},
        {"Label11", "to play the synth with your keyboard", {360, 3120, 4935, 375}, kBlack, 16, Qt::AlignLeft},
        {"Label8", advanced, {360, 3840, 5175, 855}, kLightGrey, 16, Qt::AlignLeft},
        {"Label6", "NOTE:", {360, 5040, 4215, 375}, kLightGrey, 16, Qt::AlignLeft},
        {"Label5", "Avoid using RED and PINK if you are new to Kreidon synth 3", {360, 5400, 4215, 735}, kLightGrey,
         16, Qt::AlignLeft},
        {"Label9", "e-mail: synth@kreidon.example", {240, 6360, 5535, 375}, kBlack, 16, Qt::AlignHCenter},
        {"Label10", "web: www.kreidon.example", {240, 6720, 5535, 375}, kBlack, 16, Qt::AlignHCenter},
    });
    auto* ok = help->findChild<QPushButton*>("OKButton");
    auto* wide = help->findChild<QPushButton*>("Command2");
    ASSERT_NE(ok, nullptr);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(ok->text(), "OK");
    EXPECT_EQ(ok->geometry(), twipsRect(4680, 120, 1215, 375));
    EXPECT_EQ(wide->text(), ">");
    EXPECT_EQ(wide->geometry(), twipsRect(1440, 4200, 255, 315));
    EXPECT_EQ(help->focusWidget(), ok) << "OK comes first in the tab order";
    // Tab from OK reaches Command2 and Tab from Command2 returns to OK, so no label or picture
    // takes a tab stop.
    EXPECT_EQ(nextTabStop(ok), wide);
    EXPECT_EQ(nextTabStop(wide), ok);
    // Both pictures must have a pixmap loaded; an empty one would show nothing where the picture
    // belongs.
    for (const char* name : {"piclogo", "Pickeys"}) {
        auto* picture = help->findChild<QLabel*>(name);
        ASSERT_NE(picture, nullptr) << name;
        EXPECT_FALSE(picture->pixmap().isNull()) << name;
    }
    EXPECT_EQ(help->findChild<QLabel*>("Pickeys")->geometry(), twipsRect(1080, 2760, 1335, 375));
    EXPECT_EQ(help->findChild<QLabel*>("Pickeys")->pixmap().size(), QSize(77, 22));
    EXPECT_EQ(help->findChild<QLabel*>("piclogo")->pixmap().size(), QSize(178, 38));
}

// Grabs the dialog with the button hidden, then counts text pixels in the button's rows across the
// label's width. They are counted separately left of, under and right of the button's columns.
TEST_F(Dialogs, HelpWideButtonStandsInTheGapAfterPressThe) {
    DialogHelp* help = openHelp();
    ASSERT_NE(help, nullptr);
    auto* wide = help->findChild<QPushButton*>("Command2");
    auto* label = help->findChild<QLabel*>("Label8");
    const QRect button = wide->geometry();
    // Hiding the button keeps its own pixels out of the grab. It is shown again right after, so
    // the dialog is left as it was.
    wide->hide();
    const QImage picture = help->grab().toImage();
    wide->show();
    // Text is light grey on dark red: count its pixels in the button's rows, left of,
    // under and right of the button, within the label.
    int left = 0, under = 0, right = 0;
    for (int y = button.top(); y <= button.bottom(); ++y)
        for (int x = label->geometry().left(); x <= label->geometry().right(); ++x) {
            // Pixels with green under 64 count as background. Dark red (128, 0, 0) has green 0 and
            // light grey has 192, so the threshold splits them.
            if (picture.pixelColor(x, y).green() < 64) continue;
            if (x < button.left()) ++left;
            else if (x > button.right()) ++right;
            else ++under;
        }
    // More than 20 text pixels on each side means there is text before and after the button, and
    // zero under it means the spaces leave a clear gap.
    EXPECT_GT(left, 20) << "\"Press the\" stands before the button";
    EXPECT_EQ(under, 0) << "the button covers no text";
    EXPECT_GT(right, 20) << "\"button in the ...\" follows it";
}

// OK, the close button and Escape each only hide help. Every reopening returns the same pointer,
// and the window keeps a single DialogHelp child.
TEST_F(Dialogs, HelpOkHidesAndTheNextShowBringsTheSameDialogBack) {
    DialogHelp* help = openHelp();
    ASSERT_NE(help, nullptr);
    QTest::mouseClick(help->findChild<QPushButton*>("OKButton"), Qt::LeftButton);
    EXPECT_FALSE(help->isVisible());
    EXPECT_EQ(openHelp(), help);
    EXPECT_TRUE(help->isVisible());
    help->close();  // the title bar's close button
    // Runs pending deferred deletes, so a help dialog scheduled for deletion on close would be
    // gone before the next pointer comparison.
    settle();
    EXPECT_FALSE(help->isVisible());
    EXPECT_EQ(openHelp(), help);
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->findChild<QLabel*>("Label1")->text(), "Press play and draw a picture");
    // Escape puts it away as OK does, from the dialog's focus as the window system hands it over.
    ASSERT_TRUE(QTest::qWaitForWindowActive(help));
    QTest::keyClick(help->windowHandle(), Qt::Key_Escape);
    EXPECT_FALSE(help->isVisible()) << "Escape closes the help as it closes About";
    EXPECT_EQ(openHelp(), help);
    EXPECT_TRUE(help->isVisible());
    // Exactly one DialogHelp among the form's children: reopening reused the dialog and never
    // built a second.
    EXPECT_EQ(form->findChildren<DialogHelp*>().size(), 1);
}

// Clicks and keys on the help's keyboard picture must not reach the synth. The tone, the level,
// the panel's Pickeys colour and the window width all stay as they were.
TEST_F(Dialogs, HelpPicturesPlayNothing) {
    DialogHelp* help = openHelp();
    ASSERT_NE(help, nullptr);
    auto* picture = help->findChild<QLabel*>("Pickeys");
    // The baseline is read only after a successful settle, and read again only after another one,
    // so both readings are taken the same way.
    ASSERT_TRUE(synth->settle());
    const auto tone = synth->voice.tone1;
    const auto level = synth->voice.level;
    QTest::mouseClick(picture, Qt::LeftButton);
    QTest::keyClick(picture, Qt::Key_X);
    QTest::keyClick(help, Qt::Key_M);
    EXPECT_FALSE(picture->hasFocus());
    ASSERT_TRUE(synth->settle());
    EXPECT_EQ(synth->voice.tone1, tone);
    EXPECT_EQ(synth->voice.level, level);
    EXPECT_EQ(synth->panel.Pickeys.colour(), colours::black);
    // A key that reached one of the window's buttons could change its width, so the form must
    // still have its narrow client width.
    EXPECT_EQ(form->width(), Form1::kNarrowClientWidth) << "no key reached a button";
}

// Checks About's title, its fixed 382 by 237 size, its labels, and OK as the default button with
// first focus. Every non-empty label's text must measure no wider than its box.
TEST_F(Dialogs, AboutLoadsTitleAndVersion) {
    FrmAbout* about = openAbout();
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->windowTitle(), "About Kreidon Synth3");
    expectFixedDialog(about, QSize(382, 237));
    expectLabels(about, {
        {"Label2", "www.kreidon.example", {3360, 480, 2175, 225}, kBlack, 13, Qt::AlignHCenter},
        {"lblTitle", "Kreidon Synth3", {1920, 1080, 2085, 360}, kBlack, 16, Qt::AlignLeft},
        {"lblVersion", "Version 3.1.1", {1920, 1560, 1605, 225}, kBlack, 11, Qt::AlignLeft},
        {"lblDescription", "synth@kreidon.example", {1920, 2040, 2085, 330}, kBlack, 11, Qt::AlignLeft},
        {"lblDisclaimer", "Warning: Kreidon Synth is", {240, 2640, 2175, 225}, kBlack, 11, Qt::AlignLeft},
        {"Label1", "Made by Torvanek, 2026", {240, 2880, 2775, 225}, kBlack, 11, Qt::AlignLeft},
    });
    auto* ok = about->findChild<QPushButton*>("cmdOK");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->geometry(), twipsRect(4245, 2640, 1260, 345));
    // Being the default button makes OK the one Enter presses; the next test closes the dialog
    // that way.
    EXPECT_TRUE(ok->isDefault());
    EXPECT_EQ(about->focusWidget(), ok) << "OK comes first in the tab order";
    // Every label's text fits its box: nothing is clipped.
    for (auto* label : about->findChildren<QLabel*>())
        if (!label->text().isEmpty())
            EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width())
                << label->objectName().toStdString();
}

// Unlike help, About is destroyed by each way of closing it, and the next open builds a fresh one
// with the same title and texts.
TEST_F(Dialogs, AboutClosesOnOkEnterEscapeAndTheCloseButtonAndLoadsAgain) {
    struct Case { const char* how; std::function<void(FrmAbout*)> close; };
    const Case cases[] = {
        {"OK", [](FrmAbout* a) { QTest::mouseClick(a->findChild<QPushButton*>("cmdOK"), Qt::LeftButton); }},
        {"Enter", [](FrmAbout* a) { QTest::keyClick(a->focusWidget() ? a->focusWidget() : a, Qt::Key_Return); }},
        {"Escape", [](FrmAbout* a) { QTest::keyClick(a->focusWidget() ? a->focusWidget() : a, Qt::Key_Escape); }},
        {"close button", [](FrmAbout* a) { a->close(); }},
    };
    for (const auto& c : cases) {
        // The QPointer turns null when the dialog is deleted, so the test can see the destruction
        // without touching a dangling pointer.
        QPointer<FrmAbout> about = openAbout();
        ASSERT_TRUE(about) << c.how;
        c.close(about);
        // The window drops its reference as soon as the dialog closes, before the deferred delete
        // has run.
        EXPECT_EQ(form->aboutDialog(), nullptr) << c.how;
        // The QPointer becomes null only after settle delivers the DeferredDelete event.
        settle();
        EXPECT_TRUE(about.isNull()) << c.how << ": closing destroys it";
        FrmAbout* again = openAbout();
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->windowTitle(), "About Kreidon Synth3") << c.how;
        EXPECT_EQ(again->findChild<QLabel*>("lblVersion")->text(), "Version 3.1.1") << c.how;
        EXPECT_EQ(again->findChild<QLabel*>("lblTitle")->text(), "Kreidon Synth3") << c.how;
        // Closing and settling the fresh dialog leaves none open, so the next case starts from the
        // same state.
        again->close();
        settle();
    }
}

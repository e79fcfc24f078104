// Through the real window, every change of the whole pattern reaches the sound engine as one
// event, which the engine takes at one moment: no step plays a column half changed.
#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPushButton>
#include <functional>

#include "DocumentWindow.h"

using namespace ks;
using namespace ks::test;

namespace {
const QKeySequence kOpen("Ctrl+O"), kSave("Ctrl+S"), kUndo("Ctrl+Z"), kRedo("Ctrl+Shift+Z");
}  // namespace

class WholePanelEvents : public DocumentWindow {};

TEST_F(WholePanelEvents, ResetResetSynthOpenUndoAndRedoAreEachOneEvent) {
    // Step i gets tone 1 + i % 24, so step 5 holds 6; later cases tell the pattern apart from
    // cleared values by that tone.
    for (int i = 0; i < kSteps; ++i) {
        synth->panel.Slidertone[i].setValue(1 + i % 24);
        synth->panel.Slideramsp1[i].setValue(50);
        synth->panel.Sliderfm1[i].setValue(40);
    }
    const PanelValues made = values();
    // The saved file is what the "open" case later restores.
    chooseFile(kSave, file("tune.ksynth"));

    // The cases run in order and each depends on the one before: reset clears step 5, undo brings
    // back 6, redo clears it again, open loads the saved 6, and Reset synth clears it once more.
    const struct {
        const char* name;
        std::function<void()> action;
        int tone5;  // step 5's tone afterwards
    } cases[] = {
        {"reset", [&] { QTest::mouseClick(form->button("cmdreset"), Qt::LeftButton); }, 0},
        {"undo", [&] { shortcut(kUndo); }, 6},
        {"redo", [&] { shortcut(kRedo); }, 0},
        {"open", [&] { chooseFile(kOpen, file("tune.ksynth")); }, 6},
        {"Reset synth",
         [&] {
             answerModal([&] { form->mnureset_Click(); },
                         [](QWidget* modal) {
                             auto* box = qobject_cast<QMessageBox*>(modal);
                             ASSERT_NE(box, nullptr);
                             QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
                         });
         },
         0},
    };
    for (const auto& c : cases) {
        // postedSeq counts the events sent to the engine; each whole-pattern change must raise it
        // by exactly one.
        const std::uint64_t before = synth->engine().postedSeq();
        c.action();
        EXPECT_EQ(synth->panel.Slidertone[5].value(), c.tone5) << c.name;
        EXPECT_EQ(synth->engine().postedSeq(), before + 1) << c.name << ": events posted";
    }
    ASSERT_TRUE(synth->settle());
    // Once settled, the engine has applied every event that was posted.
    EXPECT_EQ(synth->engine().snapshot().appliedSeq, synth->engine().postedSeq());
    // Reset synth ran last, so the values no longer match the saved pattern.
    EXPECT_NE(values(), made);
}

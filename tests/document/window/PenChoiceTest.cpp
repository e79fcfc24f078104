// The pen is a tool: picking one is no step of the history, undo and redo leave it alone, and
// the document still keeps it, in the saved file and in the session kept after the pick.
#include <QAction>
#include <QFile>

#include "DocumentWindow.h"
#include "document/DocumentFile.h"

using namespace ks;

namespace {
const QKeySequence kUndo("Ctrl+Z");
const QKeySequence kRedo("Ctrl+Shift+Z");
}  // namespace

class PenChoice : public ks::test::DocumentWindow {
protected:
    Colour swatchColour(int i) const { return synth->panel.lblcolor[i].colour(); }
    int steps() { return document().history().count(); }
    bool keptSessionHolds(Colour pen) {
        const QString own = document().sessionStore().path();
        return test::waitUntil([&] {
            document().sessionStore().flush();
            const DocumentReadResult kept = readDocumentFile(own);
            return kept.ok() && kept.document->values.penColour == pen;
        });
    }
};

TEST_F(PenChoice, PickingAPenIsNoStepAndUndoLeavesIt) {
    const QString untitled = title();
    // By a click and by the palette's keys.
    pickColour(0);
    EXPECT_EQ(steps(), 0);
    form->lamp("lblcolor(0)")->setFocus(Qt::TabFocusReason);
    QTest::keyClick(window(), Qt::Key_3);  // the third swatch from the left
    EXPECT_EQ(synth->pen.colour, swatchColour(2));
    EXPECT_EQ(steps(), 0);
    EXPECT_EQ(title(), untitled) << "no change of the document to save";
    EXPECT_FALSE(form->findChild<QAction*>("mnuundo")->isEnabled());

    stroke(across(3000));
    ASSERT_EQ(steps(), 1);
    pickColour(6);
    shortcut(kUndo);
    EXPECT_EQ(values().steps[2], PanelValues{}.steps[2]) << "the stroke went";
    EXPECT_EQ(synth->pen.colour, swatchColour(6)) << "the pen stayed";
    pickColour(4);
    shortcut(kRedo);
    EXPECT_NE(values().steps[2], PanelValues{}.steps[2]) << "the stroke came back";
    EXPECT_EQ(synth->pen.colour, swatchColour(4)) << "the pen stayed";
    EXPECT_EQ(steps(), 1);
}

TEST_F(PenChoice, TheDocumentKeepsThePenInItsFileAndItsSession) {
    pickColour(5);
    EXPECT_TRUE(keptSessionHolds(swatchColour(5))) << "a pick alone is kept";
    pickColour(1);
    EXPECT_TRUE(keptSessionHolds(swatchColour(1)));

    ASSERT_TRUE(form->documents()->saveDocumentTo(file("pen.ksynth")));
    const DocumentReadResult saved = readDocumentFile(file("pen.ksynth"));
    ASSERT_TRUE(saved.ok()) << saved.reason.toStdString();
    EXPECT_EQ(saved.document->values.penColour, swatchColour(1));

    // Opening a document takes its pen, and undoing the opening gives back the one in use before.
    pickColour(7);
    ASSERT_TRUE(form->documents()->openDocumentFile(file("pen.ksynth")));
    EXPECT_EQ(synth->pen.colour, swatchColour(1));
    shortcut(kUndo);
    EXPECT_EQ(synth->pen.colour, swatchColour(7));
    shortcut(kRedo);
    EXPECT_EQ(synth->pen.colour, swatchColour(1));
}

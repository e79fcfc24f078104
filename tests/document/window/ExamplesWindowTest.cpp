// File > Examples through the real window: the menu, opened with the mouse, lists the shipped
// examples with their sentences, and choosing one opens a copy as a new untitled document. The
// example is never written: Save asks for a name, and the sentence goes with the copy into it.
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QTextDocumentFragment>

#include "DocumentWindow.h"
#include "document/DocumentFile.h"

using namespace ks;
using ks::test::kCaption;

namespace {

const QKeySequence kSave("Ctrl+S"), kUndo("Ctrl+Z"), kRedo("Ctrl+Shift+Z");

QByteArray contentsOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The board as drawn at pixel ratio 1, whatever the screen's ratio.
QImage atRatioOne(const QImage& board) {
    QImage one = board.devicePixelRatio() == 1.0 ? board : board.scaled(board.size() / board.devicePixelRatio());
    one.setDevicePixelRatio(1.0);
    return one.convertToFormat(QImage::Format_RGB32);
}

}  // namespace

class ExamplesMenu : public ks::test::DocumentWindow {
protected:
    QMenu* examplesMenu() const { return form->examples()->menu(); }
    QAction* item(const QString& name) const {
        for (QAction* a : examplesMenu()->actions())
            if (a->text() == name) return a;
        return nullptr;
    }
    // The mouse on file, on Examples, then on the example's name.
    void chooseExample(const QString& name) {
        QMenuBar* bar = form->menuBar();
        QMenu* file = form->findChild<QMenu*>("mnufile");
        ASSERT_NE(file, nullptr);
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(file->menuAction()).center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return file->isVisible(); }, 20000)) << "the file menu opens";
        QTest::mouseClick(file, Qt::LeftButton, {}, file->actionGeometry(examplesMenu()->menuAction()).center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return examplesMenu()->isVisible(); }, 20000)) << "Examples opens";
        QAction* chosen = item(name);
        ASSERT_NE(chosen, nullptr) << name.toStdString();
        QTest::mouseClick(examplesMenu(), Qt::LeftButton, {}, examplesMenu()->actionGeometry(chosen).center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !file->isVisible(); }, 20000)) << "the menus close";
    }
    Document example(const QString& name) const {
        const ExampleFolder& found = form->examples()->examples();
        for (const ExampleEntry& e : found.examples)
            if (e.name == name) {
                const DocumentReadResult read = readDocumentFile(found.filePath(e));
                if (read.ok()) return *read.document;
            }
        return {};
    }
    QString examplePath(const QString& name) const {
        const ExampleFolder& found = form->examples()->examples();
        for (const ExampleEntry& e : found.examples)
            if (e.name == name) return found.filePath(e);
        return {};
    }
};

TEST_F(ExamplesMenu, ListsTheShippedExamplesInTheFileMenuWithTheirSentencesAsTips) {
    const ExampleFolder& found = form->examples()->examples();
    // The copies the build makes beside the program, found from the build tree as installed ones are.
    EXPECT_TRUE(found.path.endsWith("share/kreidon-synth/examples")) << found.path.toStdString();
    EXPECT_EQ(found.problem, "");
    ASSERT_GE(found.examples.size(), 8u);
    const QList<QAction*> items = examplesMenu()->actions();
    ASSERT_EQ(items.size(), static_cast<qsizetype>(found.examples.size()));
    for (std::size_t i = 0; i < found.examples.size(); ++i) {
        const ExampleEntry& e = found.examples[i];
        SCOPED_TRACE(e.file.toStdString());
        EXPECT_EQ(items[qsizetype(i)]->text(), e.name);
        const DocumentReadResult read = readDocumentFile(found.filePath(e));
        ASSERT_TRUE(read.ok()) << read.reason.toStdString();
        EXPECT_EQ(QTextDocumentFragment::fromHtml(items[qsizetype(i)]->toolTip()).toPlainText(), read.document->description);
    }
    EXPECT_TRUE(examplesMenu()->toolTipsVisible());
}

TEST_F(ExamplesMenu, ChoosingOneOpensACopyAsANewUntitledDocumentAndNeverWritesTheExample) {
    // A document of the person's own, saved, with a change on top.
    pickColour(0);
    stroke(across(1500));
    ASSERT_TRUE(form->documents()->saveDocumentTo(file("tune.ksynth")));
    const QByteArray tune = contentsOf(file("tune.ksynth"));
    keyOnSlider("sltempo", Qt::Key_Right, 2);
    const PanelValues mine = values();
    const QImage mineDrawn = board();

    const QString exampleFile = examplePath("Melody");
    const QByteArray exampleBytes = contentsOf(exampleFile);
    const QDateTime exampleTime = QFileInfo(exampleFile).lastModified();
    const Document melody = example("Melody");
    ASSERT_FALSE(melody.board.isNull());

    chooseExample("Melody");
    EXPECT_EQ(values(), melody.values);
    EXPECT_TRUE(atRatioOne(board()) == melody.board) << "the example's drawing is on the board";
    EXPECT_EQ(title(), "Untitled - " + kCaption);
    EXPECT_TRUE(document().path().isEmpty());
    EXPECT_EQ(document().description(), melody.description);
    EXPECT_EQ(contentsOf(file("tune.ksynth")), tune) << "the person's file is untouched";
    // The kept session holds the copy with its sentence, untitled.
    document().keepNow();
    const DocumentReadResult kept = readDocumentFile(document().sessionStore().path());
    ASSERT_TRUE(kept.ok()) << kept.reason.toStdString();
    EXPECT_EQ(kept.document->values, melody.values);
    EXPECT_EQ(kept.document->description, melody.description);
    EXPECT_TRUE(kept.session.documentPath.isEmpty());

    // One step of the history: undone, the person's document comes back with its file.
    shortcut(kUndo);
    EXPECT_EQ(values(), mine);
    EXPECT_EQ(board(), mineDrawn);
    EXPECT_EQ(title(), "tune.ksynth* - " + kCaption);
    EXPECT_TRUE(document().description().isEmpty());
    shortcut(kRedo);
    EXPECT_EQ(values(), melody.values);
    EXPECT_EQ(title(), "Untitled - " + kCaption);

    // Changed and saved: Save asks for a name, and the example stays as it was.
    keyOnSlider("Slider9", Qt::Key_PageDown);
    answerModal([&] { shortcut(kSave); },
                [&](QWidget* modal) {
                    auto* dialog = qobject_cast<QFileDialog*>(modal);
                    ASSERT_NE(dialog, nullptr) << "Save asks for a file";
                    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
                    dialog->setDirectory(dir.path());
                    dialog->selectFile("my melody");
                    QMetaObject::invokeMethod(dialog, "accept");
                });
    EXPECT_EQ(title(), "my melody.ksynth - " + kCaption);
    const DocumentReadResult saved = readDocumentFile(file("my melody.ksynth"));
    ASSERT_TRUE(saved.ok()) << saved.reason.toStdString();
    EXPECT_EQ(saved.document->values, values());
    EXPECT_EQ(saved.document->description, melody.description) << "the sentence goes with the copy";
    EXPECT_EQ(contentsOf(exampleFile), exampleBytes);
    EXPECT_EQ(QFileInfo(exampleFile).lastModified(), exampleTime);
}

TEST_F(ExamplesMenu, AnExampleThatCannotBeReadIsToldAndChangesNothing) {
    keyOnSlider("sltempo", Qt::Key_Right, 2);
    const PanelValues before = values();
    const QImage drawnBefore = board();
    const QString titleBefore = title();
    {
        QFile bad(file("spoiled.ksynth"));
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        bad.write(R"({"format": "kreidon-synth-document", "version": 2, "description": 7})");
    }
    const struct Case {
        const char* file;
        const char* reasonSays;
    } cases[] = {{"spoiled.ksynth", "description"}, {"gone.ksynth", "gone.ksynth"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        bool opened = true;
        const QString told = messageOf([&] { opened = form->documents()->openCopy(file(c.file)); });
        EXPECT_FALSE(opened);
        EXPECT_TRUE(told.contains(c.file)) << told.toStdString();
        EXPECT_TRUE(told.contains(c.reasonSays)) << told.toStdString();
        EXPECT_EQ(values(), before);
        EXPECT_EQ(board(), drawnBefore);
        EXPECT_EQ(title(), titleBefore);
    }
}

// A document's sentence is part of what was opened: Save keeps it, New leaves it behind, and
// the undo of New brings it back with the file.
using DocumentSentence = ks::test::DocumentWindow;

TEST_F(DocumentSentence, StaysWithTheDocumentThroughOpenAndSaveAndGoesWithNew) {
    Document described;
    described.values = values();
    described.values.sltempo = 120;
    described.board = board();
    described.description = "Listen for the tempo: 120 ms a step.";
    ASSERT_EQ(writeDocumentFile(file("described.ksynth"), encodeDocument(described)), "");

    ASSERT_TRUE(form->documents()->openDocumentFile(file("described.ksynth")));
    EXPECT_EQ(document().description(), described.description);
    keyOnSlider("Slider9", Qt::Key_PageDown);
    ASSERT_TRUE(form->documents()->saveDocument());
    const DocumentReadResult saved = readDocumentFile(file("described.ksynth"));
    ASSERT_TRUE(saved.ok()) << saved.reason.toStdString();
    EXPECT_EQ(saved.document->values, values());
    EXPECT_EQ(saved.document->description, described.description);

    shortcut(QKeySequence("Ctrl+N"));
    EXPECT_TRUE(document().description().isEmpty());
    ASSERT_TRUE(form->documents()->saveDocumentTo(file("fresh.ksynth")));
    const DocumentReadResult fresh = readDocumentFile(file("fresh.ksynth"));
    ASSERT_TRUE(fresh.ok());
    EXPECT_TRUE(fresh.document->description.isEmpty()) << "a new document has no sentence of the old";

    // Back past the save and New: the described document with its file and sentence.
    shortcut(kUndo);
    EXPECT_EQ(title(), "described.ksynth* - " + kCaption);
    EXPECT_EQ(document().description(), described.description);
}

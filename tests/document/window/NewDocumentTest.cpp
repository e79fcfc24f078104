// File > New, Save on an untitled document, Open Recent's failures and Clear Recent, and a
// message about a file named at start-up, through the real window.
#include <QFile>
#include <QMenu>
#include <QPushButton>

#include "DocumentWindow.h"
#include "ModalAnswers.h"
#include "document/DocumentFile.h"

using namespace ks;
using ks::test::kCaption;

namespace {
const QKeySequence kNew("Ctrl+N"), kSave("Ctrl+S"), kUndo("Ctrl+Z"), kRedo("Ctrl+Shift+Z");

// Gives an empty array when the file cannot be opened, so a missing file compares as empty and
// fails the later check rather than stopping here.
QByteArray contentsOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}  // namespace

class NewDocument : public ks::test::DocumentWindow {
protected:
    // Changes the board with a stroke, moves two panel sliders and clicks a draw-mode button, so
    // the document differs from start-up in both its values and its drawing.
    void makeSomething() {
        pickColour(0);
        stroke(across(1500));
        keyOnSlider("sltempo", Qt::Key_Right, 3);
        keyOnSlider("Slider9", Qt::Key_PageDown);
        QTest::mouseClick(form->button("optraw(0)"), Qt::LeftButton);
    }
    QMenu* recentMenu() const { return form->findChild<QMenu*>("mnurecent"); }
    // Only actions carrying data count as file entries, so separators and the menu's fixed items
    // are skipped. Each entry is cut to its file name, so tests compare without the temporary
    // folder.
    QStringList recentShown() const {
        QStringList names;
        for (QAction* a : recentMenu()->actions())
            if (!a->data().isNull()) names << QFileInfo(a->data().toString()).fileName();
        return names;
    }
    // What the settings file holds, read again from the disk.
    QStringList recentStored() const {
        QStringList names;
        // Reads a fresh QSettings from the ini file, so the check sees what reached the disk, not
        // what the menu shows.
        for (const QString& f : QSettings(DocumentSession::settingsPath(), QSettings::IniFormat).value("recentFiles").toStringList())
            names << QFileInfo(f).fileName();
        return names;
    }
};

TEST_F(NewDocument, GivesTheStartUpValuesAndAnEmptyBoardAndUndoBringsTheDocumentBackWithItsFile) {
    const PanelValues atStart = values();
    const QImage emptyBoard = board();
    makeSomething();
    ASSERT_TRUE(form->documents()->saveDocumentTo(file("tune.ksynth")));
    // Leaves the document modified when New replaces it, which is why undoing New later must bring
    // back "tune.ksynth*" with its star.
    keyOnSlider("sltempo", Qt::Key_Right);  // unsaved on top of the saved
    const PanelValues made = values();
    const QImage drawn = board();
    ASSERT_NE(made, atStart);
    ASSERT_NE(drawn, emptyBoard);

    // New is a step of the history: the undos below walk back through it to the document it
    // replaced.
    shortcut(kNew);
    EXPECT_EQ(values(), atStart);
    EXPECT_EQ(board(), emptyBoard);
    EXPECT_EQ(title(), "Untitled - " + kCaption);
    EXPECT_TRUE(document().path().isEmpty());
    keyOnSlider("Slider9", Qt::Key_PageDown);
    EXPECT_EQ(title(), "Untitled* - " + kCaption);

    // The first undo takes back only the slider change made after New, which clears the star. The
    // second undo takes back New itself.
    shortcut(kUndo);
    EXPECT_EQ(title(), "Untitled - " + kCaption);
    shortcut(kUndo);
    EXPECT_EQ(values(), made);
    EXPECT_EQ(board(), drawn);
    EXPECT_EQ(title(), "tune.ksynth* - " + kCaption) << "the file comes back with the document";
    // Redo applies New again, giving the start-up values and no file.
    shortcut(kRedo);
    EXPECT_EQ(values(), atStart);
    EXPECT_EQ(title(), "Untitled - " + kCaption);

    // New Drawing and Reset synth keep to their own work: the file stays, the question is asked.
    shortcut(kUndo);
    // Undo first returns to the saved tune. Answering Yes lets Ctrl+D go ahead, yet the values and
    // the file name must survive it, unlike New.
    answerModal([&] { shortcut(QKeySequence("Ctrl+D")); },
                [](QWidget* modal) { static_cast<QMessageBox*>(modal)->button(QMessageBox::Yes)->click(); });
    EXPECT_EQ(values(), made);
    EXPECT_EQ(title(), "tune.ksynth* - " + kCaption);
}

// The fault this guards against: after New, Save must not write over the file that was open.
TEST_F(NewDocument, SaveOnTheUntitledDocumentAsksForAFileAndLeavesTheOldOneAlone) {
    // Gives a file on disk whose bytes are kept, so any write over it after New shows at the end.
    makeSomething();
    ASSERT_TRUE(form->documents()->saveDocumentTo(file("song.ksynth")));
    const QByteArray song = contentsOf(file("song.ksynth"));
    shortcut(kNew);
    keyOnSlider("sltempo", Qt::Key_Left, 2);

    answerModal([&] { shortcut(kSave); },
                [&](QWidget* modal) {
                    auto* dialog = qobject_cast<QFileDialog*>(modal);
                    ASSERT_NE(dialog, nullptr) << "Save asks for a file";
                    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
                    // Points the dialog at the test folder. The name is given without an
                    // extension, and the file is then expected as "fresh.ksynth".
                    dialog->setDirectory(dir.path());
                    dialog->selectFile("fresh");
                    QMetaObject::invokeMethod(dialog, "accept");
                });
    // The old file must be unchanged byte for byte.
    EXPECT_EQ(contentsOf(file("song.ksynth")), song);
    const DocumentReadResult fresh = readDocumentFile(file("fresh.ksynth"));
    ASSERT_TRUE(fresh.ok());
    EXPECT_EQ(fresh.document->values, values());
    EXPECT_EQ(title(), "fresh.ksynth - " + kCaption);

    // Cancelled, the question leaves an untitled document untitled and unsaved.
    shortcut(kNew);
    keyOnSlider("sltempo", Qt::Key_Left);
    // Rejecting the dialog cancels the save, so the star must stay.
    answerModal([&] { shortcut(kSave); }, [](QWidget* modal) { QMetaObject::invokeMethod(modal, "reject"); });
    EXPECT_EQ(title(), "Untitled* - " + kCaption);
}

TEST_F(NewDocument, OpenRecentDropsAFileThatFailsToOpenAndClearRecentEmptiesTheList) {
    // Each save follows a tempo change, and the list is expected newest first, hence the reversed
    // order checked next.
    for (const char* name : {"gone.ksynth", "bad.ksynth", "kept.ksynth"}) {
        keyOnSlider("sltempo", Qt::Key_Right);
        ASSERT_TRUE(form->documents()->saveDocumentTo(file(name)));
    }
    ASSERT_EQ(recentShown(), (QStringList{"kept.ksynth", "bad.ksynth", "gone.ksynth"}));
    // There are two ways to fail: one file is gone, and the other exists but holds text that is
    // not a document.
    ASSERT_TRUE(QFile::remove(file("gone.ksynth")));
    {
        QFile bad(file("bad.ksynth"));
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly | QIODevice::Truncate));
        bad.write("not a document");
    }
    // Searches the menu afresh on each call, so it sees the menu as it stands after a failed open.
    auto entry = [&](const QString& name) -> QAction* {
        for (QAction* a : recentMenu()->actions())
            if (QFileInfo(a->data().toString()).fileName() == name) return a;
        return nullptr;
    };
    const PanelValues before = values();
    for (const char* name : {"gone.ksynth", "bad.ksynth"}) {
        SCOPED_TRACE(name);
        ASSERT_NE(entry(name), nullptr);
        // The message raised by the failed open must name the file, and it gives no change to the
        // panel.
        const QString told = messageOf([&] { entry(name)->trigger(); });
        EXPECT_TRUE(told.contains(name)) << told.toStdString();
        EXPECT_EQ(entry(name), nullptr) << "the entry left the menu";
        EXPECT_FALSE(recentStored().contains(name)) << "and the settings file";
        EXPECT_EQ(values(), before) << "a failed open changes nothing";
    }
    EXPECT_EQ(recentStored(), QStringList{"kept.ksynth"});

    // The action may not be a child object of the menu, so the menu's own actions are searched by
    // object name as well.
    QAction* clear = recentMenu()->findChild<QAction*>("mnuclearrecent");
    if (!clear)
        for (QAction* a : recentMenu()->actions())
            if (a->objectName() == "mnuclearrecent") clear = a;
    ASSERT_NE(clear, nullptr);
    EXPECT_EQ(clear->text(), "Clear Recent");
    ASSERT_TRUE(clear->isEnabled());
    clear->trigger();
    EXPECT_TRUE(recentStored().isEmpty());
    EXPECT_TRUE(recentShown().isEmpty());
    QStringList left;
    for (QAction* a : recentMenu()->actions())
        if (!a->isSeparator()) left << a->text() + (a->isEnabled() ? "" : " (disabled)");
    // Once cleared, only the placeholder and Clear Recent remain, both disabled; separators are
    // not counted.
    EXPECT_EQ(left, (QStringList{"No Recent Files (disabled)", "Clear Recent (disabled)"}));
}

// A file named on the command line is opened once the window is on the screen: the message
// about a bad one sits over the window, wherever the window is.
TEST_F(NewDocument, TheMessageAboutABadFileNamedAtStartUpIsCentredOnTheWindow) {
    {
        QFile bad(file("broken.ksynth"));
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        bad.write("{ not json");
    }
    // The form is built on *synth, so it goes before the synth. The new pair gives a window that
    // has not been shown yet.
    form.reset();
    synth.reset();
    synth = std::make_unique<Synth>(std::make_unique<SdlAudioDevice>());
    form = std::make_unique<Form1>(*synth);
    // Records a call to terminate in the fixture's flag.
    form->terminate = [this] { terminated = true; };
    ASSERT_TRUE(form->load());
    // Nothing is told before the window shows (a message then would be an unexpected one).
    ks::test::answerModalsInTurn(
        [&] {
            // An empty list of answers means no box may appear during these 100 ms while the
            // window is hidden.
            form->documents()->openWhenShown(file("broken.ksynth"));
            runFor(100);
        },
        {});

    // A known position lets the test check that the window stays put and that the message is
    // centred on it there.
    const QPoint where(260, 140);
    form->move(where);
    QRect box, window;
    QString text;
    QWidget* parent = nullptr;
    answerModal(
        [&](bool& answered) {
            form->show();
            // The open waits for the window to show, so this waits up to 60 s for the message to
            // be answered.
            EXPECT_TRUE(QTest::qWaitFor([&] { return answered; }, 60000));
        },
        [&](QWidget* modal) {
            auto* message = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(message, nullptr);
            text = message->text();
            parent = message->parentWidget();
            box = message->frameGeometry();
            window = form->frameGeometry();
            EXPECT_TRUE(form->windowHandle()->isExposed()) << "told once the window is on the screen";
            message->accept();
        });
    EXPECT_TRUE(text.contains("broken.ksynth")) << text.toStdString();
    EXPECT_EQ(parent, form.get());
    EXPECT_EQ(window.topLeft(), where) << "the window stayed where it was put";
    // Allows 4 pixels in all between the centres: an offset of 2 and 2 passes, while 3 and 2
    // fails.
    EXPECT_LE((box.center() - window.center()).manhattanLength(), 4)
        << "box " << box.x() << "," << box.y() << " " << box.width() << "x" << box.height() << "; window "
        << window.x() << "," << window.y() << " " << window.width() << "x" << window.height();
}

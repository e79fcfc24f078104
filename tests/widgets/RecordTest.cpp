// Recording from the real window: the file menu's "Record" item, the save dialog, the "REC"
// caption, and the ways a recording ends (unchecked, a full disk, the window closing, Exit).
#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>

#include "../render/SmallDisk.h"
#include "../render/WavHeader.h"
#include "ModalAnswers.h"
#include "OwnSettings.h"
#include "RecordedFile.h"
#include "WindowFixture.h"

using namespace ks;
using namespace ks::test;

namespace {

// Drives recording through the window's menu item, keys and dialogs, each test writing into its
// own temporary folder.
class Record : public WindowFixture {
protected:
    // Found by object name; null when absent, which the first test asserts it is not.
    QAction* recordItem() const { return form->findChild<QAction*>("mnurecord"); }
    QLabel* lamp() const { return form->findChild<QLabel*>("lblrecording"); }
    // The keys as a person presses them, into the window once the last dialog let go of it.
    void pressRecordKeys() {
        // The window must be active again after a dialog closed, or the shortcut reaches nothing;
        // the wait fails the test when it never becomes active.
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        QTest::keySequence(form.get(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
    }

    // Ctrl+Shift+R, and the save dialog answered with `path` (or cancelled when it is empty).
    void startWithDialog(const QString& path) {
        answerModal([this](bool&) { pressRecordKeys(); },
                    [&](QWidget* modal) {
                        // Any modal other than a file dialog fails the test here.
                        auto* dialog = qobject_cast<QFileDialog*>(modal);
                        ASSERT_NE(dialog, nullptr);
                        if (path.isEmpty()) {
                            dialog->reject();
                            return;
                        }
                        // Folder first, then the name within it; accept is invoked by name,
                        // running the dialog's slot directly.
                        dialog->setDirectory(QFileInfo(path).absolutePath());
                        dialog->selectFile(QFileInfo(path).fileName());
                        QMetaObject::invokeMethod(dialog, "accept");
                    });
    }
    // The text of the message box that opens while `open` runs, answered with `button`.
    template <typename Open>
    QString messageOf(Open open, QMessageBox::StandardButton button = QMessageBox::Ok) {
        QString text;
        answerModal(open, [&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            // A modal that is no message box is left as it is, and the text stays empty;
            // answerModal has already counted it as answered.
            if (!box) return;
            text = box->text();
            box->button(button)->click();
        });
        return text;
    }
    // All three must agree: the engine, the menu's check mark and the lamp.
    void expectNotRecording() {
        EXPECT_FALSE(form->recording()->isRecording());
        EXPECT_FALSE(recordItem()->isChecked());
        EXPECT_FALSE(lamp()->isVisible());
    }

    // Built with the fixture, before SetUp creates the window, so the window loads with this
    // test's own settings file.
    OwnSettings settings;
    QTemporaryDir dir;
};

}  // namespace

TEST_F(Record, IsACheckableFileMenuItemWithItsOwnShortcutAndNoLampAtFirst) {
    auto* file = form->findChild<QMenu*>("mnufile");
    ASSERT_NE(file, nullptr);
    ASSERT_NE(recordItem(), nullptr);
    EXPECT_TRUE(file->actions().contains(recordItem()));
    EXPECT_EQ(recordItem()->text(), "Record");
    EXPECT_TRUE(recordItem()->isCheckable());
    EXPECT_EQ(recordItem()->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
    // No other command of the window answers to the same keys.
    for (QAction* a : form->findChildren<QAction*>())
        if (a != recordItem()) EXPECT_NE(a->shortcut(), recordItem()->shortcut()) << a->objectName().toStdString();
    ASSERT_NE(lamp(), nullptr);
    // In the menu bar's corner, which it shares with the session's mark.
    ASSERT_NE(form->menuBar()->cornerWidget(Qt::TopRightCorner), nullptr);
    EXPECT_TRUE(form->menuBar()->cornerWidget(Qt::TopRightCorner)->isAncestorOf(lamp()));
    expectNotRecording();
}

TEST_F(Record, RecordsIntoTheChosenFileUntilUncheckedWithTheLampOnMeanwhile) {
    // Both formats in turn into the same folder: the second take starts from whatever the first
    // left behind.
    for (const char* name : {"take.wav", "take.flac"}) {
        SCOPED_TRACE(name);
        const QString path = dir.filePath(name);
        startWithDialog(path);
        ASSERT_TRUE(form->recording()->isRecording());
        EXPECT_TRUE(recordItem()->isChecked());
        EXPECT_TRUE(lamp()->isVisible());
        EXPECT_TRUE(lamp()->text().startsWith("REC ")) << lamp()->text().toStdString();
        // Play starts the sound the recording takes in.
        QTest::mouseClick(form->button("cmdplay"), Qt::LeftButton);
        ASSERT_TRUE(waitForSound(700));
        pressRecordKeys();
        expectNotRecording();
        // About the 0.7 s of sound it ran, give or take the device's start and the event loop.
        const long long frames = audioFrames(path);
        EXPECT_GT(frames, 0.3 * 22050);
        EXPECT_LT(frames, 3.0 * 22050);
        // No name in the folder, hidden ones included, may contain .part once the recording has
        // stopped.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).filter(".part").size(), 0);
    }
}

TEST_F(Record, CancellingTheDialogLeavesItUnchecked) {
    // An empty path makes startWithDialog cancel the save dialog.
    startWithDialog(QString());
    expectNotRecording();
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

TEST_F(Record, AFolderThatCannotBeWrittenIsToldAndLeavesNoFile) {
    // The subfolder missing does not exist, so nothing can be written there.
    const QString path = dir.filePath("missing/take.wav");
    // startRecordingTo is called directly, with no dialog; the message it shows is answered OK.
    const QString text = messageOf([&](bool&) { form->recording()->startRecordingTo(path); });
    EXPECT_TRUE(text.contains("take.wav")) << text.toStdString();
    EXPECT_TRUE(text.contains("cannot write into the folder")) << text.toStdString();
    expectNotRecording();
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

TEST_F(Record, AFullDiskStopsTheRecordingWithAMessageAndKeepsAValidFile) {
    QString path;
    {
        // The block keeps the small disk until the checks on the file inside it are done.
        SmallDisk disk(dir.path().toStdString());
        path = QString::fromStdString((disk.path() / "full.wav").string());
        QTest::mouseClick(form->button("cmdplay"), Qt::LeftButton);
        // Play is clicked first so sound flows and fills the disk.
        ASSERT_TRUE(form->recording()->startRecordingTo(path));
        // 64 KiB hold 1.5 s of sound.
        const QString text = messageOf([&](bool& answered) {
            // Up to 100 runs of 100 ms, 10 s in all, ending once the message was answered; at
            // 44100 bytes a second for 16-bit mono, 65536 bytes fill in about 1.49 s.
            for (int i = 0; i < 100 && !answered; ++i) runFor(100);
        });
        EXPECT_TRUE(text.startsWith("Recording stopped")) << text.toStdString();
        EXPECT_TRUE(text.contains("full.wav")) << text.toStdString();
        EXPECT_TRUE(text.contains("keeps what was recorded")) << text.toStdString();
        EXPECT_FALSE(text.contains("..")) << text.toStdString();
        expectNotRecording();
        // 0.5 s, 11025 frames, of the roughly 1.5 s must still read back as audio.
        EXPECT_GT(audioFrames(path), 0.5 * 22050) << "the file must be kept, valid";
    }
}

TEST_F(Record, ClosingTheWindowFinishesTheFile) {
    const QString path = dir.filePath("closed.wav");
    ASSERT_TRUE(form->recording()->startRecordingTo(path));
    ASSERT_TRUE(waitForSound(300));
    EXPECT_TRUE(QFileInfo::exists(path)) << "the recording is written where it was asked for from the start";
    // Closing alone must finish the file; 0.1 s is 2205 frames.
    form->close();
    EXPECT_GT(audioFrames(path), 0.1 * 22050);
}

TEST_F(Record, ExitFinishesTheFileBeforeTheProgramEnds) {
    const QString path = dir.filePath("exit.wav");
    ASSERT_TRUE(form->recording()->startRecordingTo(path));
    ASSERT_TRUE(waitForSound(300));
    // -2 stays only if terminate never runs, apart from the -1 audioFrames gives for a file that
    // does not read as audio.
    long long framesAtEnd = -2;
    // Replaces the fixture's terminate so the file is measured at the moment the program would
    // end, before TearDown destroys the window.
    form->terminate = [&] {
        terminated = true;
        framesAtEnd = audioFrames(path);
    };
    // Exit asks first; Yes lets it go on to terminate.
    messageOf([&](bool&) { form->exitCommand(); }, QMessageBox::Yes);
    ASSERT_TRUE(terminated);
    EXPECT_GT(framesAtEnd, 0.1 * 22050);
}

// Should the program die now, the file at the chosen path plays: its header is brought up to
// date while the recording goes on.
TEST_F(Record, TheFilePlaysWhileTheRecordingGoesOn) {
    const QString path = dir.filePath("going.wav");
    QTest::mouseClick(form->button("cmdplay"), Qt::LeftButton);
    ASSERT_TRUE(form->recording()->startRecordingTo(path));
    long long frames = -1;
    // Reads the header every 100 ms, for up to 20 s, until it states one second, 22050 frames.
    for (int i = 0; i < 200 && frames < 22050; ++i) {
        runFor(100);
        frames = framesStatedInWavHeader(path.toStdString());
    }
    EXPECT_GE(frames, 22050) << "a second of sound is not yet in the file's header";
    // While still recording, the whole file must read as at least the frames its header states.
    EXPECT_GE(audioFrames(path), frames) << "the file as it stands does not play";
    EXPECT_TRUE(form->recording()->isRecording());
    form->recording()->stopRecording();
    EXPECT_GE(audioFrames(path), frames);
    // Stopping leaves no file but the take, hidden ones included.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"going.wav"});
}

// The file a recording replaces from its first sample is asked about first, by the name the
// default suffix completed; a name of another kind of file is refused in the dialog.
TEST_F(Record, TheDialogAsksBeforeReplacingAndRefusesANameOfAnotherKind) {
    // An earlier file at song.wav gives the replace question something to ask about.
    const QString song = dir.filePath("song.wav");
    {
        QFile old(song);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the earlier take");
    }
    auto contents = [&] {
        QFile f(song);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    auto everything = [&] { return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot); };

    QString question;
    // The name typed as song alone is completed to song.wav, which exists; after No, a third
    // dialog opens and is cancelled, so three are answered.
    EXPECT_EQ(answerModalsInTurn([&] { pressRecordKeys(); }, {typeFileName(dir.path(), "song"),
                                                             pressInMessageBox(question, QMessageBox::No), cancelDialog()}),
              3u);
    EXPECT_TRUE(question.contains("song.wav")) << question.toStdString();
    expectNotRecording();
    // Declining leaves the earlier file's bytes as they were.
    EXPECT_EQ(contents(), "the earlier take");

    QString refusal;
    // A .mp3 name is refused with a message naming both formats allowed; the dialog that follows
    // is cancelled.
    EXPECT_EQ(answerModalsInTurn([&] { pressRecordKeys(); }, {typeFileName(dir.path(), "song.mp3"),
                                                             pressInMessageBox(refusal, QMessageBox::Ok), cancelDialog()}),
              3u);
    EXPECT_TRUE(refusal.contains("song.mp3") && refusal.contains(".wav") && refusal.contains(".flac")) << refusal.toStdString();
    expectNotRecording();
    // The refused name leaves no file behind.
    EXPECT_EQ(everything(), QStringList{"song.wav"});

    // Cleared so this round's question is checked on its own.
    question.clear();
    // This time Yes: only two dialogs, and the recording starts over the earlier file.
    EXPECT_EQ(answerModalsInTurn([&] { pressRecordKeys(); },
                                 {typeFileName(dir.path(), "song"), pressInMessageBox(question, QMessageBox::Yes)}),
              2u);
    EXPECT_TRUE(question.contains("song.wav")) << question.toStdString();
    ASSERT_TRUE(form->recording()->isRecording());
    QTest::mouseClick(form->button("cmdplay"), Qt::LeftButton);
    ASSERT_TRUE(waitForSound(500));
    pressRecordKeys();
    expectNotRecording();
    // The file now reads as audio, which the earlier text never did.
    EXPECT_GT(audioFrames(song), 0) << "the take replaced the earlier file";
    EXPECT_EQ(everything(), QStringList{"song.wav"});
}

// Export Audio… in the real window: a render on its own thread while the window plays on,
// cancelled or failed renders leaving nothing behind.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <sndfile.h>

#include "ModalAnswers.h"
#include "OwnSettings.h"
#include "WindowFixture.h"
#include "render/qt/AudioExport.h"

using ks::test::WindowFixture;
using namespace ks::test;
using namespace ks;

namespace {
class ExportAudio : public WindowFixture {
protected:
    OwnSettings settings;
};

// Runs the event loop until the export in progress has ended; false after `ms`.
bool waitForExport(ExportFeature& exporter, int ms) {
    QEventLoop loop;
    QObject::connect(&exporter, &ExportFeature::exportFinished, &loop, &QEventLoop::quit);
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    if (!exporter.runningExport()) return true;
    loop.exec();
    return exporter.runningExport() == nullptr;
}

// Export Audio…'s first dialog, the length, answered with its defaults.
ModalAnswer acceptLength() {
    return [](QWidget* modal) {
        EXPECT_EQ(qobject_cast<QFileDialog*>(modal), nullptr) << "the length is asked first";
        QMetaObject::invokeMethod(modal, "accept", Qt::QueuedConnection);
    };
}

QByteArray contentsOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList everythingIn(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

sf_count_t framesIn(const QString& path) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path.toLocal8Bit().constData(), SFM_READ, &info);
    if (!f) return -1;
    sf_close(f);
    return info.frames;
}
}  // namespace

TEST_F(ExportAudio, RendersThePatternWhileTheWindowPlaysOn) {
    QAction* item = form->findChild<QAction*>("mnuexport");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), "Export Audio…");
    EXPECT_EQ(item->shortcut(), QKeySequence("Ctrl+E"));

    QTemporaryDir dir;
    auto& p = synth->panel;
    p.sltempo.setValue(20);
    p.Slidertone[0].setValue(5);
    QTest::mouseClick(form->button("cmdplay"), Qt::LeftButton);
    ASSERT_TRUE(synth->settle());
    const std::int64_t stepsBefore = synth->snapshot().steps;
    const QString path = dir.filePath("pattern.flac");
    ASSERT_NE(form->exporter()->exportAudioTo(path, RenderLength{0, 120}), nullptr);  // two minutes of sound
    EXPECT_FALSE(item->isEnabled()) << "one export at a time";
    auto* progress = form->findChild<QProgressDialog*>("exportprogress");
    ASSERT_NE(progress, nullptr);
    EXPECT_TRUE(progress->isVisible());
    EXPECT_FALSE(progress->isModal()) << "the window goes on";
    ASSERT_TRUE(waitForExport(*form->exporter(), 60000));
    ASSERT_TRUE(synth->settle());
    EXPECT_GT(synth->snapshot().steps, stepsBefore) << "the live sequencer went on meanwhile";
    EXPECT_EQ(form->exporter()->lastExport().result, RenderOutcome::Result::Done);
    EXPECT_EQ(framesIn(path), 120 * 22050);
    EXPECT_TRUE(item->isEnabled());
}

TEST_F(ExportAudio, CancelLeavesNoFileAndAFailureSaysWhy) {
    QTemporaryDir dir;
    const QString path = dir.filePath("long.wav");
    ASSERT_NE(form->exporter()->exportAudioTo(path, RenderLength{0, 3600}), nullptr);
    auto* progress = form->findChild<QProgressDialog*>("exportprogress");
    ASSERT_NE(progress, nullptr);
    runFor(100);
    QTest::mouseClick(progress->findChild<QPushButton*>(), Qt::LeftButton);  // its only button: Cancel
    ASSERT_TRUE(waitForExport(*form->exporter(), 10000));
    EXPECT_EQ(form->exporter()->lastExport().result, RenderOutcome::Result::Cancelled);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty()) << "no partial file";
    EXPECT_EQ(form->findChild<QMessageBox*>("exporterror"), nullptr) << "a cancel is no failure";

    ASSERT_NE(form->exporter()->exportAudioTo(dir.filePath("missing/x.wav"), RenderLength{1, 0}), nullptr);
    ASSERT_TRUE(waitForExport(*form->exporter(), 10000));
    EXPECT_EQ(form->exporter()->lastExport().result, RenderOutcome::Result::Failed);
    auto* box = form->findChild<QMessageBox*>("exporterror");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->text().contains("x.wav")) << box->text().toStdString();
    box->close();
}

// A name typed without its suffix is completed by the chosen filter, and the completed name is
// the one the dialog asks about before replacing it: No keeps the file and the dialog open,
// Yes exports over it.
TEST_F(ExportAudio, AsksBeforeReplacingTheFileANameWithoutSuffixCompletesTo) {
    QTemporaryDir dir;
    const QString song = dir.filePath("song.wav");
    {
        QFile old(song);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the earlier export");
    }
    QString question;
    EXPECT_EQ(answerModalsInTurn([&] { form->exporter()->exportAudio(); },
                                 {acceptLength(), typeFileName(dir.path(), "song"),
                                  pressInMessageBox(question, QMessageBox::No), cancelDialog()}),
              4u);
    EXPECT_TRUE(question.contains("song.wav")) << question.toStdString();
    EXPECT_TRUE(question.contains("replace")) << question.toStdString();
    EXPECT_EQ(form->exporter()->runningExport(), nullptr) << "No exports nothing";
    EXPECT_EQ(contentsOf(song), "the earlier export");
    EXPECT_EQ(everythingIn(dir.path()), QStringList{"song.wav"});

    question.clear();
    EXPECT_EQ(answerModalsInTurn([&] { form->exporter()->exportAudio(); },
                                 {acceptLength(), typeFileName(dir.path(), "song"),
                                  pressInMessageBox(question, QMessageBox::Yes)}),
              3u);
    EXPECT_TRUE(question.contains("song.wav")) << question.toStdString();
    ASSERT_NE(form->exporter()->runningExport(), nullptr);
    ASSERT_TRUE(waitForExport(*form->exporter(), 60000));
    EXPECT_EQ(form->exporter()->lastExport().result, RenderOutcome::Result::Done) << form->exporter()->lastExport().error;
    EXPECT_GT(framesIn(song), 0);
    EXPECT_EQ(everythingIn(dir.path()), QStringList{"song.wav"});
}

// The name a file is exported under: completed by the chosen filter only when it has no
// suffix; any suffix but .wav or .flac (in any case) is refused in the dialog, which stays
// open for another name, and nothing is written.
TEST_F(ExportAudio, CompletesABareNameByTheFilterAndRefusesAnyOtherSuffix) {
    const QString flac = "FLAC audio (*.flac)";
    const struct {
        const char* typed;
        QString filter;
        const char* written;  // null: refused
    } cases[] = {
        {"song", flac, "song.flac"},
        {"Song.FLAC", QString(), "Song.FLAC"},
        {"song.mp3", QString(), nullptr},
        {"song.mp3", flac, nullptr},
        {"song.wav.txt", QString(), nullptr},
        {"song.", QString(), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        QTemporaryDir dir;
        QString refusal;
        std::vector<ModalAnswer> answers{acceptLength(), typeFileName(dir.path(), c.typed, c.filter)};
        if (!c.written) answers.insert(answers.end(), {pressInMessageBox(refusal, QMessageBox::Ok), cancelDialog()});
        EXPECT_EQ(answerModalsInTurn([&] { form->exporter()->exportAudio(); }, answers), answers.size());
        if (c.written) {
            ASSERT_NE(form->exporter()->runningExport(), nullptr);
            ASSERT_TRUE(waitForExport(*form->exporter(), 60000));
            EXPECT_EQ(form->exporter()->lastExport().result, RenderOutcome::Result::Done) << form->exporter()->lastExport().error;
            EXPECT_GT(framesIn(dir.filePath(c.written)), 0);
            EXPECT_EQ(everythingIn(dir.path()), QStringList{c.written});
        } else {
            EXPECT_TRUE(refusal.contains(c.typed)) << refusal.toStdString();
            EXPECT_TRUE(refusal.contains(".wav") && refusal.contains(".flac")) << refusal.toStdString();
            EXPECT_EQ(form->exporter()->runningExport(), nullptr);
            EXPECT_EQ(everythingIn(dir.path()), QStringList()) << "nothing is written";
        }
    }
}

// With a document open, Ctrl+E suggests the document's name; the written file is told in the
// menu bar's corner, with no window to close, a long name shortened to fit the narrow window.
TEST_F(ExportAudio, SuggestsTheDocumentsNameAndTellsTheWrittenFileInTheCorner) {
    QTemporaryDir dir;
    synth->panel.sltempo.setValue(20);
    synth->panel.Slider6.setValue(8);
    ASSERT_TRUE(form->documents()->saveDocumentTo(dir.filePath("Night Drive through the valley of the eight long hills.ksynth")));
    QString suggested;
    const ModalAnswer keepTheName = [&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        suggested = dialog->findChild<QLineEdit*>("fileNameEdit")->text();
        dialog->selectFile(dir.filePath(suggested));
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    };
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    EXPECT_EQ(answerModalsInTurn([&] { QTest::keySequence(form.get(), QKeySequence("Ctrl+E")); },
                                 {acceptLength(), keepTheName}),
              2u);
    const QString name = "Night Drive through the valley of the eight long hills.wav";
    EXPECT_EQ(suggested, name);
    ASSERT_TRUE(waitForExport(*form->exporter(), 60000));
    ASSERT_EQ(form->exporter()->lastExport().result, RenderOutcome::Result::Done);
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(name)));
    auto* note = form->menuBar()->findChild<QLabel*>("lblcornernote");
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisibleTo(form.get()));
    // The length is the file's: 4 passes of 8 steps of 20 ms.
    ASSERT_EQ(framesIn(dir.filePath(name)), 4 * 8 * 20 * 22050 / 1000);
    EXPECT_EQ(note->accessibleName(), "Exported " + name + ", 640 ms");
    // The name shortened in its middle, the length whole.
    EXPECT_TRUE(note->text().startsWith("Exported Ni") && note->text().contains(QChar(0x2026)) &&
                note->text().endsWith(".wav, 640 ms"))
        << note->text().toStdString();
    EXPECT_FALSE(form->isWide());
    const QRect corner = form->menuBar()->cornerWidget(Qt::TopRightCorner)->geometry();
    EXPECT_LE(corner.right(), form->menuBar()->width()) << "the note fits beside the menus";
    EXPECT_GE(corner.left(), form->menuBar()->actionGeometry(form->menuBar()->actions().last()).right())
        << "and leaves the menus whole";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "nothing to close";
}

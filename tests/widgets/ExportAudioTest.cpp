// Export Audio… in the real window: a render on its own thread while the window plays on,
// cancelled or failed renders leaving nothing behind.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <sndfile.h>

#include "WindowFixture.h"
#include "render/qt/AudioExport.h"

using ks::test::WindowFixture;
using namespace ks;

namespace {
using ExportAudio = WindowFixture;

// Runs the event loop until the export in progress has ended; false after `ms`.
bool waitForExport(Form1& form, int ms) {
    QEventLoop loop;
    QObject::connect(&form, &Form1::exportFinished, &loop, &QEventLoop::quit);
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    if (!form.runningExport()) return true;
    loop.exec();
    return form.runningExport() == nullptr;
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
    ASSERT_NE(form->exportAudioTo(path, RenderLength{0, 120}), nullptr);  // two minutes of sound
    EXPECT_FALSE(item->isEnabled()) << "one export at a time";
    auto* progress = form->findChild<QProgressDialog*>("exportprogress");
    ASSERT_NE(progress, nullptr);
    EXPECT_TRUE(progress->isVisible());
    EXPECT_FALSE(progress->isModal()) << "the window goes on";
    ASSERT_TRUE(waitForExport(*form, 60000));
    ASSERT_TRUE(synth->settle());
    EXPECT_GT(synth->snapshot().steps, stepsBefore) << "the live sequencer went on meanwhile";
    EXPECT_EQ(form->lastExport().result, RenderOutcome::Result::Done);
    EXPECT_EQ(framesIn(path), 120 * 22050);
    EXPECT_TRUE(item->isEnabled());
}

TEST_F(ExportAudio, CancelLeavesNoFileAndAFailureSaysWhy) {
    QTemporaryDir dir;
    const QString path = dir.filePath("long.wav");
    ASSERT_NE(form->exportAudioTo(path, RenderLength{0, 3600}), nullptr);
    auto* progress = form->findChild<QProgressDialog*>("exportprogress");
    ASSERT_NE(progress, nullptr);
    runFor(100);
    QTest::mouseClick(progress->findChild<QPushButton*>(), Qt::LeftButton);  // its only button: Cancel
    ASSERT_TRUE(waitForExport(*form, 10000));
    EXPECT_EQ(form->lastExport().result, RenderOutcome::Result::Cancelled);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty()) << "no partial file";
    EXPECT_EQ(form->findChild<QMessageBox*>("exporterror"), nullptr) << "a cancel is no failure";

    ASSERT_NE(form->exportAudioTo(dir.filePath("missing/x.wav"), RenderLength{1, 0}), nullptr);
    ASSERT_TRUE(waitForExport(*form, 10000));
    EXPECT_EQ(form->lastExport().result, RenderOutcome::Result::Failed);
    auto* box = form->findChild<QMessageBox*>("exporterror");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->text().contains("x.wav")) << box->text().toStdString();
    box->close();
}

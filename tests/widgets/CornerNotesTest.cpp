// What an export or a recording made, told in the menu bar's corner of the real window: the
// file and its length, kept until the next one, a click away from its folder; and the time a
// recording has run, beside "REC".
#include <QDir>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QUrl>

#include "OwnSettings.h"
#include "RecordedFile.h"
#include "WindowFixture.h"
#include "app/ExportFeature.h"
#include "app/RecordingFeature.h"
#include "render/Recorder.h"
#include "ui/DurationText.h"
#include "ui/MenuBarCorner.h"

using namespace ks;
using namespace ks::test;

namespace {

class CornerNotes : public WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        corner()->openUrl = [this](const QUrl& url) {
            opened << url;
            return opens;
        };
    }
    MenuBarCorner* corner() const { return form->menuBar()->findChild<MenuBarCorner*>(); }
    QLabel* note() const { return corner()->note(); }
    QLabel* recMark() const { return form->menuBar()->findChild<QLabel*>("lblrecording"); }
    bool exportTo(const QString& path) {
        if (!form->exporter()->exportAudioTo(path, RenderLength{})) return false;
        return waitUntil([&] { return form->exporter()->runningExport() == nullptr; }, 120000);
    }
    void clickNote() { QTest::mouseClick(note(), Qt::LeftButton, {}, note()->rect().center()); }

    OwnSettings settings;
    QTemporaryDir dir;
    QList<QUrl> opened;
    bool opens = true;
};

}  // namespace

// 4 passes of 32 steps of 200 ms: the note says the file and its 25.6 s, stays for half a minute,
// and opens the folder it is in; the next export puts it away until it has its own.
TEST_F(CornerNotes, AnExportIsToldWithItsLengthKeptAndItsFolderAClickAway) {
    ASSERT_TRUE(exportTo(dir.filePath("first.wav")));
    ASSERT_EQ(form->exporter()->lastExport().result, RenderOutcome::Result::Done);
    EXPECT_TRUE(note()->isVisibleTo(form.get()));
    EXPECT_EQ(note()->text(), "Exported first.wav, 25.6 s");
    EXPECT_EQ(note()->accessibleName(), "Exported first.wav, 25.6 s");
    EXPECT_TRUE(note()->toolTip().contains(QDir::toNativeSeparators(dir.filePath("first.wav"))));
    EXPECT_GT(corner()->noteTimeLeftMs(), 20000) << "kept for half a minute, not a few seconds";

    clickNote();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first(), QUrl::fromLocalFile(QFileInfo(dir.path()).absoluteFilePath()));
    EXPECT_TRUE(note()->isVisibleTo(form.get())) << "the note stays after its folder opened";

    // Nothing answers: said over the window, naming the folder; the note stays.
    opens = false;
    clickNote();
    auto* box = form->findChild<QMessageBox*>("openfoldererror");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_TRUE(box->text().contains(QDir::toNativeSeparators(QFileInfo(dir.path()).absoluteFilePath())))
        << box->text().toStdString();
    box->close();
    EXPECT_TRUE(note()->isVisibleTo(form.get()));

    // The next export takes the old note away at its start and tells its own at its end.
    synth->panel.Slider6.setValue(8);
    ASSERT_TRUE(form->exporter()->exportAudioTo(dir.filePath("second.flac"), RenderLength{}));
    EXPECT_FALSE(note()->isVisibleTo(form.get()));
    ASSERT_TRUE(waitUntil([&] { return form->exporter()->runningExport() == nullptr; }, 120000));
    EXPECT_EQ(note()->text(), "Exported second.flac, 6.4 s");
    // One that fails tells no result in the corner.
    ASSERT_TRUE(exportTo(dir.filePath("missing/third.wav")));
    EXPECT_EQ(form->exporter()->lastExport().result, RenderOutcome::Result::Failed);
    EXPECT_FALSE(note()->isVisibleTo(form.get()));
    for (auto* b : form->findChildren<QMessageBox*>("exporterror")) b->close();
}

// While it records, "REC" shows the time of sound in the file; the finished take is told with
// the length the file has, and opens its folder on a click.
TEST_F(CornerNotes, ARecordingShowsItsTimeAndTheTakeIsToldWithItsLength) {
    const QString path = dir.filePath("rec1.wav");
    ASSERT_TRUE(form->recording()->startRecordingTo(path));
    EXPECT_EQ(recMark()->text(), "REC 0:00");
    form->cmdplay_Click();
    EXPECT_TRUE(waitUntil([&] { return recMark()->text() == "REC 0:01"; }, 60000)) << recMark()->text().toStdString();
    // Laid out whole as its text grows, inside the menu bar.
    EXPECT_TRUE(waitUntil([&] { return recMark()->width() >= recMark()->sizeHint().width(); }, 5000))
        << recMark()->width() << " < " << recMark()->sizeHint().width();
    EXPECT_LE(corner()->geometry().right(), form->menuBar()->width());
    form->recording()->stopRecording();
    EXPECT_FALSE(recMark()->isVisibleTo(form.get()));
    const long long frames = audioFrames(path);
    ASSERT_GE(frames, 22050);
    EXPECT_EQ(note()->text(), "Recorded rec1.wav, " + durationText(frames / 22050.0));
    EXPECT_GT(corner()->noteTimeLeftMs(), 20000);
    clickNote();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first(), QUrl::fromLocalFile(QFileInfo(dir.path()).absoluteFilePath()));

    // The next take takes the note away while it runs.
    ASSERT_TRUE(form->recording()->startRecordingTo(dir.filePath("rec2.wav")));
    EXPECT_FALSE(note()->isVisibleTo(form.get()));
    EXPECT_TRUE(recMark()->isVisibleTo(form.get()));
    form->recording()->stopRecording();
}

// The clock beside "REC": minutes and seconds, hours once there are any.
TEST(RecordingClock, ReadsMinutesSecondsAndHours) {
    const struct {
        double seconds;
        const char* shown;
    } cases[] = {{0, "0:00"}, {0.99, "0:00"}, {1, "0:01"}, {59.9, "0:59"}, {60, "1:00"}, {754, "12:34"},
                 {3599.5, "59:59"}, {3600, "1:00:00"}, {3723, "1:02:03"}, {-3, "0:00"}};
    for (const auto& c : cases) EXPECT_EQ(clockText(c.seconds), c.shown) << c.seconds;
}

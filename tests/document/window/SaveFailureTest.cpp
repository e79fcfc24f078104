// A save that cannot reach the disk, through the real window: the person is told why in
// words, the document stays unsaved, and the file on disk stays the one saved before. The
// same for the settings file, where the recent files go.
#include <QDir>
#include <QFile>

#include "../../files/FileTestSupport.h"
#include "../../render/SmallDisk.h"
#include "DocumentWindow.h"
#include "document/DocumentFile.h"
#include "midi/qt/MidiHost.h"

using namespace ks;
using ks::test::kCaption;
using ks::test::SmallDisk;

namespace {

const QKeySequence kSave("Ctrl+S");

QByteArray contentsOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

class SaveFailure : public ks::test::DocumentWindow {
protected:
    void TearDown() override {
        // Later tests keep their settings where the program keeps them.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, savedSettingsFolder_);
        ks::test::DocumentWindow::TearDown();
    }
    // Moves the user's settings into `folder` for this test.
    void settingsIn(const QString& folder) {
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder);
        ASSERT_TRUE(DocumentSession::settingsPath().startsWith(folder)) << DocumentSession::settingsPath().toStdString();
    }

private:
    QString savedSettingsFolder_ = QFileInfo(QFileInfo(DocumentSession::settingsPath()).absolutePath()).absolutePath();
};

TEST_F(SaveFailure, CtrlSOnAFullDiskSaysSoAndKeepsTheOldFileAndTheStar) {
    SmallDisk disk(dir.path().toStdString());
    if (!disk.mounted()) GTEST_SKIP() << "needs a small tmpfs (mount refused here); a size limit fills no disk";
    const QString folder = QString::fromStdString(disk.path().string());
    const QString song = folder + "/song.ksynth";
    stroke(across(1000));
    ASSERT_TRUE(form->documents()->saveDocumentTo(song));
    const QByteArray saved = contentsOf(song);
    ASSERT_GT(saved.size(), 1000);
    const QString filler = QString::fromStdString(ks::test::fillDisk(disk.path()).string());

    stroke(across(3000));
    ASSERT_EQ(title(), "song.ksynth* - " + kCaption);
    const QImage drawn = board();
    const QString message = messageOf([&] { shortcut(kSave); });
    EXPECT_TRUE(message.contains("Could not save “song.ksynth”")) << message.toStdString();
    EXPECT_TRUE(message.contains("The disk is full")) << message.toStdString();
    EXPECT_TRUE(message.contains("not been saved")) << message.toStdString();
    EXPECT_EQ(title(), "song.ksynth* - " + kCaption);
    EXPECT_TRUE(document().isModified());
    EXPECT_EQ(contentsOf(song), saved) << "the file on disk is the one saved before";
    EXPECT_EQ(board(), drawn);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), (QStringList{"filler", "song.ksynth"}));

    // With room again, the same keys save it.
    ASSERT_TRUE(QFile::remove(filler));
    shortcut(kSave);
    EXPECT_EQ(title(), "song.ksynth - " + kCaption);
    const DocumentReadResult read = readDocumentFile(song);
    ASSERT_TRUE(read.ok()) << read.reason.toStdString();
    EXPECT_EQ(read.document->board, drawn);
}

TEST_F(SaveFailure, SettingsThatCannotBeWrittenAreToldOnceAndTheSaveStands) {
    SmallDisk disk(dir.path().toStdString());
    if (!disk.mounted()) GTEST_SKIP() << "needs a small tmpfs (mount refused here); a size limit fills no disk";
    const QString folder = QString::fromStdString(disk.path().string());
    settingsIn(folder);
    stroke(across(1000));
    ASSERT_TRUE(form->documents()->saveDocumentTo(file("first.ksynth")));  // the settings file is made with room
    const QByteArray settingsBefore = contentsOf(DocumentSession::settingsPath());
    ASSERT_TRUE(settingsBefore.contains("first.ksynth"));
    ks::test::fillDisk(disk.path());

    stroke(across(2000));
    const QString message = messageOf([&] { EXPECT_TRUE(form->documents()->saveDocumentTo(file("second.ksynth"))); });
    EXPECT_TRUE(message.contains("Could not write the settings to")) << message.toStdString();
    EXPECT_TRUE(message.contains("The disk is full")) << message.toStdString();
    EXPECT_EQ(title(), "second.ksynth - " + kCaption) << "the document itself is saved";
    EXPECT_EQ(contentsOf(DocumentSession::settingsPath()), settingsBefore) << "the old settings stay whole";

    // The same failure again is not told again, and the MIDI menu's choices meet it too.
    int boxes = 0;
    QTimer poll;  // answers any box, so that one told again is counted, not waited on
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            ++boxes;
            modal->close();
        }
    });
    poll.start(5);
    EXPECT_TRUE(form->documents()->saveDocumentTo(file("third.ksynth")));
    form->midi()->octaveUp();
    poll.stop();
    EXPECT_EQ(boxes, 0);
    EXPECT_EQ(contentsOf(DocumentSession::settingsPath()), settingsBefore);
}

TEST_F(SaveFailure, SettingsUnderAPlainFileNameTheReason) {
    QFile plain(file("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    settingsIn(file("plain"));
    const QString message = messageOf([&] { form->midi()->octaveDown(); });
    EXPECT_TRUE(message.contains("Could not write the settings to")) << message.toStdString();
    EXPECT_TRUE(message.contains("not a folder")) << message.toStdString();
}

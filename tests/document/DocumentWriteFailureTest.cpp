// Saving a document onto a full disk, through a link, or under a name the system cannot spell:
// never a success that is not on disk, never the old file lost, always the reason in words.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <filesystem>
#include <set>

#include "../files/FileTestSupport.h"
#include "../render/SmallDisk.h"
#include "DocumentSamples.h"
#include "document/DocumentFile.h"

using namespace ks;

namespace {

QByteArray contentsOf(const QString& path) {
    return QByteArray::fromStdString(test::contentsOf(QFile::encodeName(path).toStdString()));
}

}  // namespace

TEST(DocumentWrite, AFullDiskIsToldAndTheSavedDocumentStaysWhole) {
    QTemporaryDir dir;
    test::SmallDisk disk(dir.path().toStdString());
    if (!disk.mounted()) GTEST_SKIP() << "needs a small tmpfs (mount refused here); a size limit fills no disk";
    const QString folder = QString::fromStdString(disk.path().string());
    const QString path = folder + "/song.ksynth";
    const QByteArray saved = encodeDocument(test::sampleDocument(2.0, 40));
    ASSERT_LT(saved.size(), 40000) << "room for it on the small disk";
    ASSERT_EQ(writeDocumentFile(path, saved), "");
    test::fillDisk(disk.path());
    // Up to 16 KiB a buffered writer fails only at its last flush, which is where it went unseen.
    for (const int size : {100, 16384, 16385, 40000}) {
        const QString reason = writeDocumentFile(path, QByteArray(size, 'n'));
        EXPECT_EQ(reason, "The disk is full.") << size;
        EXPECT_EQ(contentsOf(path), saved) << size;
    }
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), (QStringList{"filler", "song.ksynth"}));
}

TEST(DocumentWrite, ALinkIsSavedThroughAndANameThatLostBytesIsRefused) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("real"));
    ASSERT_TRUE(QFile::link("real/tune.ksynth", dir.filePath("tune.ksynth")));
    ASSERT_EQ(writeDocumentFile(dir.filePath("tune.ksynth"), "through the link"), "");
    EXPECT_TRUE(QFileInfo(dir.filePath("tune.ksynth")).isSymLink());
    EXPECT_EQ(contentsOf(dir.filePath("real/tune.ksynth")), "through the link");

    // A name whose bytes are not text reaches the program with replacement characters: saving
    // it would make a file of another name.
    const QString lost = QFile::decodeName(QFile::encodeName(dir.path()) + "/song-\xff\xfe.ksynth");
    const QString reason = writeDocumentFile(lost, "x");
    EXPECT_TRUE(reason.contains("cannot write as they are")) << reason.toStdString();
    const QString unicode = dir.filePath("Lärm ♪.ksynth");
    EXPECT_EQ(writeDocumentFile(unicode, "y"), "");
    EXPECT_EQ(contentsOf(unicode), "y");
    // Listed by the system: Qt's listing leaves out names that are not text.
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(QFile::encodeName(dir.path()).toStdString()))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"L\xC3\xA4rm \xE2\x99\xAA.ksynth", "real", "tune.ksynth"}));
}

// Files on disk: reading refuses what it cannot or should not read, writing is atomic,
// and the last session is written off the calling thread, newest last.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "DocumentSamples.h"
#include "document/DocumentFile.h"
#include "document/DocumentLimits.h"
#include "document/SessionStore.h"

using namespace ks;

namespace {
QByteArray contentsOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}  // namespace

TEST(DocumentFile, WrittenFileReadsBack) {
    QTemporaryDir dir;
    const QString path = dir.filePath("tune.ksynth");
    const Document d = test::sampleDocument(2.0);
    ASSERT_EQ(writeDocumentFile(path, encodeDocument(d)), "");
    const DocumentReadResult read = readDocumentFile(path);
    ASSERT_TRUE(read.ok()) << read.reason.toStdString();
    EXPECT_EQ(read.document->values, d.values);
    EXPECT_EQ(read.document->board, d.board);
}

TEST(DocumentFile, FilesThatCannotBeReadAreRefused) {
    QTemporaryDir dir;
    const QString huge = dir.filePath("huge.ksynth");
    {
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(kMaxDocumentBytes + 100));  // sparse: no disk space taken
    }
    struct Case { const char* what; QString path; DocumentProblem problem; const char* says; };
    const Case cases[] = {
        {"no such file", dir.filePath("absent.ksynth"), DocumentProblem::Unreadable, "cannot be read"},
        {"a folder", dir.path(), DocumentProblem::Unreadable, "cannot be read"},
        {"larger than the limit", huge, DocumentProblem::TooLarge, "16 MiB"},
    };
    for (const Case& c : cases) {
        const DocumentReadResult read = readDocumentFile(c.path);
        EXPECT_FALSE(read.ok()) << c.what;
        EXPECT_EQ(read.problem, c.problem) << c.what;
        EXPECT_TRUE(read.reason.contains(c.says)) << c.what << ": " << read.reason.toStdString();
    }
}

TEST(DocumentFile, FailedWriteSaysWhyAndLeavesNothingBehind) {
    QTemporaryDir dir;
    QFile plain(dir.filePath("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    const QString targets[] = {dir.filePath("gone/tune.ksynth"), dir.filePath("plain/tune.ksynth")};
    for (const QString& target : targets) {
        const QString reason = writeDocumentFile(target, "{}");
        EXPECT_FALSE(reason.isEmpty()) << target.toStdString();
        EXPECT_FALSE(QFile::exists(target));
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList{"plain"});
}

TEST(DocumentFile, OverwritingReplacesTheWholeFileAtOnce) {
    QTemporaryDir dir;
    const QString path = dir.filePath("tune.ksynth");
    ASSERT_EQ(writeDocumentFile(path, QByteArray(100000, 'x')), "");
    ASSERT_EQ(writeDocumentFile(path, "short"), "");
    EXPECT_EQ(contentsOf(path), "short");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"tune.ksynth"});
}

TEST(SessionStore, KeepsTheNewestStateOfManyInItsFolder) {
    QTemporaryDir dir;
    QString path;
    Document d = test::sampleDocument(1.0, 30);
    {
        SessionStore store(dir.filePath("deeper/folder"));
        path = store.path();
        for (int tempo = 1; tempo <= 40; ++tempo) {
            d.values.sltempo = tempo;
            store.keep(d, SessionInfo{"/somewhere/tune.ksynth", tempo % 2 == 0});
        }
        store.flush();
        EXPECT_EQ(store.lastError(), "");
    }
    const DocumentReadResult read = readDocumentFile(path);
    ASSERT_TRUE(read.ok()) << read.reason.toStdString();
    EXPECT_EQ(read.document->values.sltempo, 40);
    EXPECT_EQ(read.document->board, d.board);
    EXPECT_EQ(read.session.documentPath, "/somewhere/tune.ksynth");
    EXPECT_TRUE(read.session.modified);
}

TEST(SessionStore, AFolderThatCannotBeMadeIsReported) {
    QTemporaryDir dir;
    QFile plain(dir.filePath("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    SessionStore store(dir.filePath("plain/program"));
    store.keep(test::sampleDocument(1.0, 1), {});
    store.flush();
    EXPECT_NE(store.lastError(), "");
}

// Files on disk: reading refuses what it cannot or should not read, writing is atomic,
// and the last session is written off the calling thread, newest last.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "DocumentSamples.h"
#include "document/DocumentFile.h"
#include "document/DocumentLimits.h"
#include "document/SessionStore.h"

using namespace ks;

namespace {
// Returns an empty array when the file cannot be opened, so a missing file compares like an empty
// one.
QByteArray contentsOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}  // namespace

TEST(DocumentFile, WrittenFileReadsBack) {
    QTemporaryDir dir;
    const QString path = dir.filePath("tune.ksynth");
    const Document d = test::sampleDocument(2.0);
    // An empty string from writeDocumentFile means the write succeeded; otherwise it holds the
    // reason.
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
        // 100 bytes over the limit, so the size alone must cause the refusal.
        ASSERT_TRUE(f.resize(kMaxDocumentBytes + 100));  // sparse: no disk space taken
    }
    // Files that are not files: a pipe with no one writing, a device, a socket, and a link to a pipe.
    const QString fifo = dir.filePath("pipe.ksynth");
    // Mode 0600 gives the owner read and write; mkfifo returns 0 on success.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString linkToFifo = dir.filePath("link.ksynth");
    // QFile::link makes a symbolic link, so the reader must see through it to the pipe.
    ASSERT_TRUE(QFile::link(fifo, linkToFifo));
    const QString socketPath = dir.filePath("socket.ksynth");
    const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const QByteArray socketName = QFile::encodeName(socketPath);
    // sun_path must hold the name and a terminating zero, which the zeroed address supplies when
    // the name is shorter.
    ASSERT_LT(socketName.size(), qsizetype(sizeof address.sun_path));
    std::memcpy(address.sun_path, socketName.constData(), std::size_t(socketName.size()));
    ASSERT_EQ(::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // The guard closes the listening socket on every way out of the test, failed assertions
    // included.
    const auto closeSocket = qScopeGuard([listening] { ::close(listening); });

    struct Case { const char* what; QString path; DocumentProblem problem; const char* says; };
    const Case cases[] = {
        {"no such file", dir.filePath("absent.ksynth"), DocumentProblem::Unreadable, "cannot be read"},
        {"a folder", dir.path(), DocumentProblem::Unreadable, "it is a folder"},
        {"larger than the limit", huge, DocumentProblem::TooLarge, "16 MiB"},
        {"a pipe", fifo, DocumentProblem::Unreadable, "it is a pipe"},
        {"a link to a pipe", linkToFifo, DocumentProblem::Unreadable, "it is a pipe"},
        {"an endless device", "/dev/zero", DocumentProblem::Unreadable, "it is a device"},
        {"an empty device", "/dev/null", DocumentProblem::Unreadable, "it is a device"},
        {"a socket", socketPath, DocumentProblem::Unreadable, "it is a socket"},
    };
    for (const Case& c : cases) {
        // Read on a thread of its own: a reader that waits on the pipe is released by a writer
        // that comes and goes, after a generous deadline, and the case fails instead of hanging.
        auto reading = std::async(std::launch::async, [&c] { return readDocumentFile(c.path); });
        if (reading.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            ADD_FAILURE() << c.what << ": reading waits on the file";
            // Opening the write end releases a reader blocked in opening the pipe; with O_NONBLOCK
            // the open fails instead of waiting when no reader is there, hence the check.
            const int writer = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0) ::close(writer);
        }
        // get() waits for the reader, so without the release above a hung read would block the
        // test here.
        const DocumentReadResult read = reading.get();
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
    // One target's folder does not exist and the other's is a plain file, so neither can be
    // written.
    const QString targets[] = {dir.filePath("gone/tune.ksynth"), dir.filePath("plain/tune.ksynth")};
    for (const QString& target : targets) {
        const QString reason = writeDocumentFile(target, "{}");
        EXPECT_FALSE(reason.isEmpty()) << target.toStdString();
        EXPECT_FALSE(QFile::exists(target));
    }
    // Only the plain file remains: neither failed write leaves a temporary file in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList{"plain"});
}

TEST(DocumentFile, OverwritingReplacesTheWholeFileAtOnce) {
    QTemporaryDir dir;
    const QString path = dir.filePath("tune.ksynth");
    ASSERT_EQ(writeDocumentFile(path, QByteArray(100000, 'x')), "");
    // The shorter write must replace all 100000 bytes, not overwrite their start, and leave no
    // side file.
    ASSERT_EQ(writeDocumentFile(path, "short"), "");
    EXPECT_EQ(contentsOf(path), "short");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"tune.ksynth"});
}

TEST(SessionStore, KeepsTheNewestStateOfManyInItsFolder) {
    QTemporaryDir dir;
    QString path;
    Document d = test::sampleDocument(1.0, 30);
    {
        // The folder does not exist yet and must be made by the store, parent included.
        SessionStore store(dir.filePath("deeper/folder"));
        path = store.path();
        for (int tempo = 1; tempo <= 40; ++tempo) {
            d.values.sltempo = tempo;
            // Forty states in a row; the last has tempo 40 and, 40 being even, modified true, and
            // only that newest one must be on disk.
            store.keep(d, SessionInfo{"/somewhere/tune.ksynth", tempo % 2 == 0});
        }
        // The write happens off the calling thread, so flush comes before the error and the file
        // are checked.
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
    // "plain" is a file, so the folder "plain/program" cannot be made, and the error must be
    // reported after flush.
    SessionStore store(dir.filePath("plain/program"));
    store.keep(test::sampleDocument(1.0, 1), {});
    store.flush();
    EXPECT_NE(store.lastError(), "");
}

// The sessions folder: where the data folder is, which sessions belong to ended copies,
// what pruning keeps, and the store's writes from several threads.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <thread>

#include "DocumentSamples.h"
#include "document/DocumentFile.h"
#include "document/DocumentFormat.h"
#include "document/SessionFolder.h"
#include "document/SessionStore.h"

using namespace ks;

// Arguments are the XDG variable, HOME and the passwd home, in that order of preference; an
// absolute XDG path wins with its trailing slash dropped, a relative one is skipped, and a home is
// used only if absolute and not the root, with /.local/share appended.
TEST(SessionFolder, DataHomeFollowsTheXdgRulesAndNeverFallsBackToTheRoot) {
    struct Case {
        const char* xdg;
        const char* home;
        const char* passwd;
        const char* expected;  // empty: there is none, and nothing is kept
    };
    const Case cases[] = {
        {"/x/data", "/home/a", "/home/p", "/x/data"},
        {"/x/data/", "", "", "/x/data"},
        {"", "/home/a", "/home/p", "/home/a/.local/share"},
        {"relative/data", "/home/a", "/home/p", "/home/a/.local/share"},  // a relative one is ignored
        {"", "", "/home/p", "/home/p/.local/share"},                       // HOME unset: the passwd entry
        {"relative/data", "relative-home", "/home/p", "/home/p/.local/share"},
        {"", "", "", ""},
        {"", "/", "", ""},  // no home but the root: kept nowhere rather than in /.local
        {"", "", "relative", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.xdg) + " | " + c.home + " | " + c.passwd);
        EXPECT_EQ(sessions::dataHome(c.xdg, c.home, c.passwd), QString(c.expected));
    }
}

namespace {

// A sessions folder with ended copies' files in it, each kept at a given age.
class SessionsOnDisk : public ::testing::Test {
protected:
    QString folder() const { return dir.path(); }
    QString sessionsFolder() const { return dir.filePath(sessions::kFolderName); }
    // Writes a one-item sample document with its session info into the sessions subfolder, then
    // backdates it so tests can order and prune by age.
    QString add(const QString& name, double ageDays, const SessionInfo& info) {
        QDir().mkpath(sessionsFolder());
        const QString path = sessionsFolder() + "/" + name + ".ksynth";
        EXPECT_EQ(writeDocumentFile(path, encodeDocument(test::sampleDocument(1.0, 1), &info)), "");
        setAge(path, ageDays);
        return path;
    }
    // The file is opened because setFileTime works on an open device; ages are in days, so 1.01
    // days is 86400 × 1.01 = 87264 seconds before now, enough to give each file a distinct time.
    void setAge(const QString& path, double ageDays) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadWrite));
        EXPECT_TRUE(f.setFileTime(now.addSecs(qint64(-ageDays * 86400)), QFileDevice::FileModificationTime));
    }
    // Opening for writing creates an empty file, which does not read as a document.
    static void touch(const QString& path) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QStringList paths(const std::vector<sessions::Earlier>& earlier) const {
        QStringList list;
        for (const auto& e : earlier) list << e.path;
        return list;
    }

    QTemporaryDir dir;
    // Fixed once per test so every age and the pruning cut are measured from the same instant.
    const QDateTime now = QDateTime::currentDateTimeUtc();
};

}  // namespace

// The session info is a document path and an unsaved-work flag; the legacy file lies in the data
// folder itself, not in the sessions subfolder, yet is listed with the others and marked as
// legacy.
TEST_F(SessionsOnDisk, EndedSessionsAreListedNewestFirstAndARunningCopysNever) {
    const QString older = add("older", 2, {"", true});
    const QString newer = add("newer", 1, {"/a/tune.ksynth", false});
    const QString legacy = folder() + "/last-session.ksynth";
    ASSERT_EQ(writeDocumentFile(legacy, encodeDocument(test::sampleDocument(1.0, 1))), "");
    setAge(legacy, 3);
    const QString running = add("running", 0, {"", true});
    sessions::RunLock lock;
    ASSERT_EQ(lock.claim(running), "");

    const auto earlier = sessions::earlier(folder());
    // Newest first by modification time: newer (1 day), older (2), legacy (3); running is absent
    // while its lock is held.
    EXPECT_EQ(paths(earlier), (QStringList{newer, older, legacy}));
    EXPECT_TRUE(earlier[2].legacy);
    EXPECT_EQ(earlier[0].info.documentPath, "/a/tune.ksynth");
    ASSERT_NE(sessions::toOffer(earlier), nullptr);
    // newer has no unsaved work, so the offer falls to older.
    EXPECT_EQ(sessions::toOffer(earlier)->path, older) << "the newest with unsaved work";

    // Pruning leaves the running copy's files alone, even its lock.
    sessions::prune(folder(), earlier, now);
    EXPECT_TRUE(QFile::exists(running));
    EXPECT_TRUE(QFile::exists(sessions::lockPathOf(running)));

    // Once it ends, cleanly or not, its session is an ended run's.
    lock.release();
    EXPECT_FALSE(QFile::exists(sessions::lockPathOf(running)));
    EXPECT_EQ(paths(sessions::earlier(folder())).first(), running);
    // Marking both unsaved sessions handled leaves nothing to offer.
    sessions::markHandled(running);
    sessions::markHandled(older);
    EXPECT_EQ(sessions::toOffer(sessions::earlier(folder())), nullptr) << "each was answered";
}

// The kKeepEnded newest sessions are 1 to about 1.09 days old, so every other session is beyond
// the kept count and survives only if it is unsaved work younger than kKeepUnsavedDays, or is the
// legacy file.
TEST_F(SessionsOnDisk, PruningKeepsTheNewestTenAndYoungUnsavedWork) {
    QStringList newest;
    for (int i = 0; i < sessions::kKeepEnded; ++i) newest << add(QString("new%1").arg(i), 1 + i * 0.01, {"/a", false});
    const QString oldClean = add("old-clean", 5, {"/a", false});
    const QString oldHandledClean = add("old-handled", 5, {"/a", false});
    sessions::markHandled(oldHandledClean);
    const QString youngUnsaved = add("young-unsaved", 10, {"", true});
    const QString agedUnsaved = add("aged-unsaved", sessions::kKeepUnsavedDays + 1, {"", true});
    const QString damaged = sessionsFolder() + "/damaged.ksynth";
    touch(damaged);  // unreadable: it may hold work
    setAge(damaged, 6);
    const QString agedDamaged = sessionsFolder() + "/aged-damaged.ksynth";
    touch(agedDamaged);
    setAge(agedDamaged, sessions::kKeepUnsavedDays + 2);
    // Leftovers of copies that ended before they kept anything, and a running copy's lock.
    const QString leftoverLock = sessionsFolder() + "/gone.lock";
    touch(leftoverLock);
    const QString leftoverMark = sessionsFolder() + "/vanished.ksynth.handled";
    touch(leftoverMark);
    // A temporary suffix after the document name marks a write that never finished; it is pruned
    // unless its session's lock is held, as beingWritten's is below.
    const QString halfWritten = sessionsFolder() + "/crashed-while-writing.ksynth.Ab12Cd";
    touch(halfWritten);
    const QString beingWritten = sessionsFolder() + "/starting.ksynth.Xy34Zw";
    touch(beingWritten);
    sessions::RunLock running;
    // A lock can be claimed for a session whose document does not yet exist, which is what
    // protects the half-written starting file.
    ASSERT_EQ(running.claim(sessionsFolder() + "/starting.ksynth"), "");
    const QString legacy = folder() + "/previous-session.ksynth";
    ASSERT_EQ(writeDocumentFile(legacy, encodeDocument(test::sampleDocument(1.0, 1))), "");
    setAge(legacy, 400);

    sessions::prune(folder(), sessions::earlier(folder()), now);

    for (const QString& kept : newest) EXPECT_TRUE(QFile::exists(kept)) << kept.toStdString();
    for (const QString& kept :
         {youngUnsaved, damaged, legacy, beingWritten, sessions::lockPathOf(sessionsFolder() + "/starting.ksynth")})
        EXPECT_TRUE(QFile::exists(kept)) << "kept: " << kept.toStdString();
    for (const QString& gone : {oldClean, oldHandledClean, oldHandledClean + ".handled", agedUnsaved, agedDamaged,
                                leftoverLock, leftoverMark, halfWritten})
        EXPECT_FALSE(QFile::exists(gone)) << "pruned: " << gone.toStdString();
}

// Two paths asked for in quick succession must differ, since one process may start two stores
// within one millisecond.
TEST_F(SessionsOnDisk, ALockTakenFromAnEndingCopyIsTheOneOnDiskAndNamesNeverRepeat) {
    const QString a = sessions::newSessionPath(folder());
    EXPECT_NE(sessions::newSessionPath(folder()), a) << "two stores of one process in one millisecond";
    // The session file is given the base name of the new path so that it matches the name handed
    // out.
    const QString session = add(QFileInfo(a).completeBaseName(), 0, {"", true});
    sessions::RunLock first, late;
    ASSERT_EQ(first.claim(session), "");
    EXPECT_TRUE(paths(sessions::earlier(folder())).isEmpty()) << "held: running";
    // A claim that waits for the first, which removes its lock file as it lets go: the claim
    // must end holding a lock file that is on disk, or the session would look ended.
    std::atomic<bool> claimed{false};
    // The thread's claim waits on the first lock, which removes its lock file on release; the
    // check afterwards is that the late claim still leaves a lock file on disk.
    std::thread other([&] { claimed = late.claim(session).isEmpty(); });
    first.release();
    other.join();
    ASSERT_TRUE(claimed);
    EXPECT_TRUE(late.held());
    EXPECT_TRUE(QFile::exists(sessions::lockPathOf(session)));
    EXPECT_TRUE(paths(sessions::earlier(folder())).isEmpty()) << "still running";
    late.release();
    EXPECT_EQ(paths(sessions::earlier(folder())), QStringList{session});

    sessions::RunLock nowhere;
    // A claim in a folder that does not exist returns a reason and holds nothing.
    EXPECT_NE(nowhere.claim(dir.filePath("missing/folder/x.ksynth")), "") << "no folder for the lock";
    EXPECT_FALSE(nowhere.held());
}

// The working directory is switched to an empty temporary folder so that a store with an empty
// folder that wrote to a relative path would leave a visible file; the old directory is restored
// after the store is destroyed.
TEST(SessionStore, WithoutAFolderEveryKeepFailsWithTheReasonAndWritesNothing) {
    QTemporaryDir cwd;
    const QString saved = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(cwd.path()));
    {
        // The second argument is the reason the store reports for every keep when there is no
        // folder.
        SessionStore store(QString(), "There is no folder to keep the session in.");
        QString seen;
        store.onWritten([&seen](const QString& error) { seen = error; });
        store.keep(test::sampleDocument(1.0, 1), {});
        store.flush();
        EXPECT_EQ(store.lastError(), "There is no folder to keep the session in.");
        EXPECT_EQ(seen, store.lastError()) << "the observer hears of it";
        EXPECT_EQ(store.path(), "");
    }
    EXPECT_TRUE(QDir(cwd.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    QDir::setCurrent(saved);
}

// Three threads flush without pause while 200 versions are kept; the file must end with tempo 200,
// so an earlier version may never be written after a later one.
TEST(SessionStore, FlushIsSafeFromAnyThreadWhileKeepsArrive) {
    QTemporaryDir dir;
    QString path;
    Document d = test::sampleDocument(1.0, 5);
    {
        SessionStore store(dir.path());
        path = store.path();
        std::atomic<bool> done{false};
        std::vector<std::thread> flushers;
        for (int i = 0; i < 3; ++i)
            flushers.emplace_back([&] {
                while (!done) store.flush();
            });
        for (int tempo = 1; tempo <= 200; ++tempo) {
            d.values.sltempo = tempo;
            store.keep(d, SessionInfo{"", true});
        }
        store.flush();
        done = true;
        for (auto& t : flushers) t.join();
        EXPECT_EQ(store.lastError(), "");
    }
    // Read only after the store's scope has ended, when its destruction should have written the
    // last keep and removed the lock file.
    const DocumentReadResult read = readDocumentFile(path);
    ASSERT_TRUE(read.ok()) << read.reason.toStdString();
    EXPECT_EQ(read.document->values.sltempo, 200);
    EXPECT_FALSE(QFile::exists(sessions::lockPathOf(path))) << "a clean end lets go of the lock file";
}

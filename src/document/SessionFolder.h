#pragma once
#include <QDateTime>
#include <QString>
#include <vector>

#include "document/Document.h"

namespace ks {

// Where every running copy of the program keeps its session: one file per copy in the
// "sessions" folder of the program's data folder, beside a lock file the copy holds
// while it runs (flock: the kernel lets go of it when the copy ends, even when killed).
// A session whose lock is free belongs to a copy that has ended. Earlier versions kept a
// single last-session.ksynth (and previous-session.ksynth) in the data folder itself;
// those count as sessions of ended copies too.
namespace sessions {

inline constexpr const char* kFolderName = "sessions";
// Ended sessions pruned at start-up beyond the newest kKeepEnded, except those that may
// hold unsaved work and are younger than kKeepUnsavedDays: a crash a week ago can still be
// restored, and the folder stays small for a person who starts the program every day.
inline constexpr int kKeepEnded = 10;
inline constexpr int kKeepUnsavedDays = 30;

// The user's data folder as the XDG rules give it: $XDG_DATA_HOME when it is an absolute
// path (a relative one is ignored), else <home>/.local/share, where home is $HOME when it is
// absolute, else the home folder of the user's passwd entry. Empty when there is none:
// the session is then kept nowhere, rather than under "/" or the current folder.
QString dataHome(const QString& xdgDataHome, const QString& home, const QString& passwdHome);
// The program's own data folder under this process's dataHome(); `problem` says why there is none.
QString programFolder(QString* problem);

struct Earlier {
    QString path;
    QDateTime keptAt;
    bool readable = false;  // a kept session whose "session" part could be read
    SessionInfo info;
    bool handled = false;   // offered once and restored or dismissed
    bool legacy = false;    // an earlier version's file
};

// Sessions of copies that are no longer running, the newest first; without `readInfo`
// only their paths and times. Safe on any thread.
std::vector<Earlier> earlier(const QString& programFolder, bool readInfo = true);
// The newest session with unsaved work not yet offered, or none.
const Earlier* toOffer(const std::vector<Earlier>& earlier);
// Removes ended sessions as kKeepEnded and kKeepUnsavedDays allow, and the leftovers of
// copies that ended before they kept anything. Never touches a running copy's files.
void prune(const QString& programFolder, const std::vector<Earlier>& earlier, const QDateTime& now);
// Remembers that a session was offered and answered, so it is not offered again.
void markHandled(const QString& sessionPath);

// This run's claim on its own session file: the lock file, held until destruction.
class RunLock {
public:
    RunLock() = default;
    ~RunLock();
    RunLock(const RunLock&) = delete;
    RunLock& operator=(const RunLock&) = delete;
    // Creates and locks `sessionPath`'s lock file; empty, or the reason it could not.
    QString claim(const QString& sessionPath);
    bool held() const { return fd_ >= 0; }
    // Lets go, removing the lock file first (a clean end).
    void release();

private:
    QString lockPath_;
    int fd_ = -1;
};

QString lockPathOf(const QString& sessionPath);
// A new name for this run's session file in `programFolder`'s sessions folder.
QString newSessionPath(const QString& programFolder);

}  // namespace sessions
}  // namespace ks

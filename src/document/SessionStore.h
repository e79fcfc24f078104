#pragma once
#include <QString>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "document/Document.h"
#include "document/SessionFolder.h"

namespace ks {

// Keeps this run's session in a file of its own (see SessionFolder.h), encoded and written
// on a thread of its own so the user interface never waits for it. Writes are atomic and
// happen in the order they were asked for; one that a newer one has overtaken is skipped.
// The same thread looks through the sessions of earlier runs, so that no disk work of the
// sessions ever runs on the caller's thread. Every member may be called from any thread.
class SessionStore {
public:
    // `programFolder` is the program's data folder; empty when there is none, and then
    // every write fails with `folderProblem`.
    explicit SessionStore(QString programFolder, QString folderProblem = {});
    ~SessionStore();
    SessionStore(const SessionStore&) = delete;
    SessionStore& operator=(const SessionStore&) = delete;

    const QString& folder() const { return folder_; }
    // This run's own session file (it exists once something was kept).
    const QString& path() const { return path_; }

    void keep(const Document& document, const SessionInfo& info);
    // Waits until every write asked for is on disk.
    void flush();
    // The reason of the last failed write, empty after a good one.
    QString lastError() const;
    // Called on the store's thread after every write with lastError(), which the caller
    // may use to show it; set before the first keep.
    void onWritten(std::function<void(const QString& error)> observer);

    // On the store's thread: finds the sessions of earlier runs, prunes the old ones and
    // gives the rest, the newest first, to `done` (called on the store's thread).
    void findEarlier(std::function<void(std::vector<sessions::Earlier>)> done);
    // On the store's thread: the session is not offered again.
    void markHandled(const QString& sessionPath);

private:
    struct Request {
        Document document;
        SessionInfo info;
    };
    void run();
    QString write(const Request& request);

    const QString folder_, folderProblem_, path_;
    sessions::RunLock lock_;  // the store's thread only
    mutable std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::deque<Request> pending_;                  // guarded by mutex_
    std::deque<std::function<void()>> tasks_;      // guarded by mutex_
    std::function<void(const QString&)> observer_;  // guarded by mutex_
    bool busy_ = false;            // guarded by mutex_
    bool stopping_ = false;        // guarded by mutex_
    QString lastError_;            // guarded by mutex_
    std::thread writer_;           // last: starts once everything above exists
};

}  // namespace ks

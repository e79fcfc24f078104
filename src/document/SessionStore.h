#pragma once
#include <QString>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "document/Document.h"

namespace ks {

// Keeps the last session's document in one file, encoded and written on a thread of
// its own so the user interface never waits for it. Writes are atomic and happen in
// the order they were asked for; one that a newer one has overtaken is skipped.
class SessionStore {
public:
    explicit SessionStore(QString path);
    ~SessionStore();
    SessionStore(const SessionStore&) = delete;
    SessionStore& operator=(const SessionStore&) = delete;

    // The file in the user's data folder (QStandardPaths::AppDataLocation).
    static QString defaultPath();
    const QString& path() const { return path_; }

    void keep(const Document& document, const SessionInfo& info);
    // Waits until every write asked for is on disk.
    void flush();
    // The reason of the last failed write, empty after a good one.
    QString lastError() const;

private:
    struct Request {
        Document document;
        SessionInfo info;
    };
    void run();

    const QString path_;
    mutable std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::deque<Request> pending_;  // guarded by mutex_
    bool busy_ = false;            // guarded by mutex_
    bool stopping_ = false;        // guarded by mutex_
    QString lastError_;            // guarded by mutex_
    std::thread writer_;           // last: starts once everything above exists
};

}  // namespace ks

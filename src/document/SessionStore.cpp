#include "document/SessionStore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "document/DocumentFile.h"
#include "document/DocumentFormat.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace ks {

SessionStore::SessionStore(QString programFolder, QString folderProblem)
    : folder_(std::move(programFolder)),
      folderProblem_(std::move(folderProblem)),
      path_(folder_.isEmpty() ? QString() : sessions::newSessionPath(folder_)),
      writer_([this] { run(); }) {}

SessionStore::~SessionStore() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    writer_.join();  // what was asked for is written first
    // A run that kept nothing leaves nothing behind; one that did leaves its session, unlocked.
    lock_.release();
}

void SessionStore::keep(const Document& document, const SessionInfo& info) {
    {
        // The board is shared, not copied: the board widget copies its picture when it next draws.
        std::lock_guard lock(mutex_);
        pending_.push_back(Request{document, info});
    }
    wake_.notify_one();
}

void SessionStore::flush() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return pending_.empty() && tasks_.empty() && !busy_; });
}

QString SessionStore::lastError() const {
    std::lock_guard lock(mutex_);
    return lastError_;
}

void SessionStore::onWritten(std::function<void(const QString&)> observer) {
    std::lock_guard lock(mutex_);
    observer_ = std::move(observer);
}

void SessionStore::findEarlier(std::function<void(std::vector<sessions::Earlier>)> done) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back([this, done = std::move(done)] {
            std::vector<sessions::Earlier> earlier = sessions::earlier(folder_);
            sessions::prune(folder_, earlier, QDateTime::currentDateTimeUtc());
            // What pruning removed is gone from the list too.
            std::erase_if(earlier, [](const sessions::Earlier& e) { return !QFileInfo::exists(e.path); });
            done(std::move(earlier));
        });
    }
    wake_.notify_one();
}

void SessionStore::markHandled(const QString& sessionPath) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back([sessionPath] { sessions::markHandled(sessionPath); });
    }
    wake_.notify_one();
}

QString SessionStore::write(const Request& request) {
    if (folder_.isEmpty()) return folderProblem_;
    if (!QDir().mkpath(QFileInfo(path_).absolutePath()))
        return QString("The folder “%1” cannot be made.").arg(QFileInfo(path_).absolutePath());
    // The lock before the first write: from then on no other copy takes this session for an ended one.
    if (const QString reason = lock_.claim(path_); !reason.isEmpty()) return reason;
    return writeDocumentFile(path_, encodeDocument(request.document, &request.info));
}

void SessionStore::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !pending_.empty() || !tasks_.empty(); });
        if (!tasks_.empty()) {
            std::function<void()> task = std::move(tasks_.front());
            tasks_.pop_front();
            busy_ = true;
            lock.unlock();
            task();
            lock.lock();
            busy_ = false;
            idle_.notify_all();
            continue;
        }
        if (pending_.empty()) return;  // stopping, and nothing left to do
        // Only the newest state matters: the ones it overtook are dropped.
        Request request = std::move(pending_.back());
        pending_.clear();
        busy_ = true;
        lock.unlock();
        const QString error = write(request);
        request = {};
        // Encoding takes a few megabytes for a moment, from this thread's own heap, which
        // glibc keeps for later: give them back, or the program grows by them for good.
#if defined(__GLIBC__)
        malloc_trim(0);
#endif
        lock.lock();
        lastError_ = error;
        if (observer_) {
            const auto observer = observer_;
            lock.unlock();
            observer(error);
            lock.lock();
        }
        busy_ = false;
        idle_.notify_all();
    }
}

}  // namespace ks

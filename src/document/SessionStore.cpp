#include "document/SessionStore.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "document/DocumentFile.h"
#include "document/DocumentFormat.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace ks {

SessionStore::SessionStore(QString path) : path_(std::move(path)), writer_([this] { run(); }) {}

SessionStore::~SessionStore() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    writer_.join();  // what was asked for is written first
}

QString SessionStore::defaultPath() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/last-session.ksynth";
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
    idle_.wait(lock, [this] { return pending_.empty() && !busy_; });
}

QString SessionStore::lastError() const {
    std::lock_guard lock(mutex_);
    return lastError_;
}

void SessionStore::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !pending_.empty(); });
        if (pending_.empty()) return;  // stopping, and nothing left to write
        // Only the newest state matters: the ones it overtook are dropped.
        Request request = std::move(pending_.back());
        pending_.clear();
        busy_ = true;
        lock.unlock();
        QDir().mkpath(QFileInfo(path_).absolutePath());
        const QString error = writeDocumentFile(path_, encodeDocument(request.document, &request.info));
        request = {};
        // Encoding takes a few megabytes for a moment, from this thread's own heap, which
        // glibc keeps for later: give them back, or the program grows by them for good.
#if defined(__GLIBC__)
        malloc_trim(0);
#endif
        lock.lock();
        busy_ = false;
        lastError_ = error;
        idle_.notify_all();
    }
}

}  // namespace ks

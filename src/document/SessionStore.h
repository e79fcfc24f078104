#pragma once
#include <QMutex>
#include <QString>
#include <QThreadPool>
#include <atomic>
#include <memory>

#include "document/Document.h"

namespace ks {

// Keeps the last session's document in one file, encoded and written on a thread of
// its own so the user interface never waits for it. Writes are atomic and happen in
// the order they were asked for; one that a newer one has overtaken is skipped.
class SessionStore {
public:
    explicit SessionStore(QString path);
    ~SessionStore();

    // The file in the user's data folder (QStandardPaths::AppDataLocation).
    static QString defaultPath();
    const QString& path() const { return path_; }

    void keep(const Document& document, const SessionInfo& info);
    // Waits until every write asked for is on disk.
    void flush();
    // The reason of the last failed write, empty after a good one.
    QString lastError() const;

private:
    QString path_;
    QThreadPool pool_;
    // Shared with the writing thread, which may outlive a pending request's caller.
    struct Shared {
        std::atomic<quint64> latest{0};
        QMutex mutex;
        QString lastError;  // guarded by mutex
    };
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

}  // namespace ks

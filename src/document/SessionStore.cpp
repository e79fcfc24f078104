#include "document/SessionStore.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "document/DocumentFile.h"
#include "document/DocumentFormat.h"

namespace ks {

SessionStore::SessionStore(QString path) : path_(std::move(path)) { pool_.setMaxThreadCount(1); }

SessionStore::~SessionStore() { flush(); }

QString SessionStore::defaultPath() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/last-session.ksynth";
}

void SessionStore::keep(const Document& document, const SessionInfo& info) {
    const quint64 generation = ++shared_->latest;
    // The board is shared, not copied: the board widget copies its picture when it next draws.
    pool_.start([document, info, generation, shared = shared_, path = path_] {
        if (shared->latest.load() != generation) return;  // a newer state is on its way
        QDir().mkpath(QFileInfo(path).absolutePath());
        const QString error = writeDocumentFile(path, encodeDocument(document, &info));
        QMutexLocker lock(&shared->mutex);
        shared->lastError = error;
    });
}

void SessionStore::flush() { pool_.waitForDone(); }

QString SessionStore::lastError() const {
    QMutexLocker lock(&shared_->mutex);
    return shared_->lastError;
}

}  // namespace ks

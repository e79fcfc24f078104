#include "document/DocumentFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "document/DocumentLimits.h"

namespace ks {

DocumentReadResult readDocumentFile(const QString& path) {
    DocumentReadResult result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.problem = DocumentProblem::Unreadable;
        result.reason = QString("The file cannot be read: %1.").arg(file.errorString());
        return result;
    }
    // One byte beyond the limit tells a file at the limit from a larger one.
    const QByteArray bytes = file.read(kMaxDocumentBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        result.problem = DocumentProblem::Unreadable;
        result.reason = QString("The file cannot be read: %1.").arg(file.errorString());
        return result;
    }
    if (bytes.size() > kMaxDocumentBytes) {
        result.problem = DocumentProblem::TooLarge;
        result.reason = QString("The file is larger than %1 MiB; documents that large are not read.")
                            .arg(kMaxDocumentBytes / (1024 * 1024));
        return result;
    }
    return decodeDocument(bytes);
}

QString writeDocumentFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString("The file cannot be written: %1.").arg(file.errorString());
    if (file.write(bytes) != bytes.size()) {
        const QString reason = QString("Writing failed: %1.").arg(file.errorString());
        file.cancelWriting();
        return reason;
    }
    if (!file.commit()) return QString("Writing failed: %1.").arg(file.errorString());
    return {};
}

}  // namespace ks

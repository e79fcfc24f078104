#include "document/DocumentFile.h"

#include <QFile>
#include <QFileInfo>

#include "document/DocumentLimits.h"
#include "files/AtomicFile.h"
#include "files/FileError.h"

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
    // The name as the system spells it; one that does not come back the same, or that holds
    // bytes lost on the way in, would be written under another name.
    const QByteArray name = QFile::encodeName(path);
    if (QFile::decodeName(name) != path || nameLostBytes(name.toStdString()))
        return "The file name holds characters this system cannot write as they are; choose another name.";
    std::string error;
    if (!writeFileAtomically(name.toStdString(), bytes.constData(), static_cast<std::size_t>(bytes.size()), error))
        return QString::fromStdString(error) + ".";
    return {};
}

}  // namespace ks

#include "document/DocumentFile.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "document/DocumentLimits.h"
#include "files/AtomicFile.h"
#include "files/FileError.h"

namespace ks {

namespace {

// What a path that is not a regular file is, in words; empty for a regular file.
QString notAFile(mode_t mode) {
    if (S_ISREG(mode)) return {};
    if (S_ISDIR(mode)) return "it is a folder";
    if (S_ISFIFO(mode)) return "it is a pipe, not a file";
    if (S_ISSOCK(mode)) return "it is a socket, not a file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device, not a file";
    return "it is not a regular file";
}

}  // namespace

DocumentReadResult readDocumentFile(const QString& path) {
    DocumentReadResult result;
    auto unreadable = [&result](const QString& why) {
        result.problem = DocumentProblem::Unreadable;
        result.reason = QString("The file cannot be read: %1.").arg(why);
        return result;
    };
    // Opened without waiting, so that a pipe or a device cannot hold the program, and checked
    // on the open descriptor itself: only a regular file is read.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        // A socket cannot be opened at all: say what it is rather than the system's "no such device".
        struct stat status = {};
        if (::stat(QFile::encodeName(path).constData(), &status) == 0 && !S_ISREG(status.st_mode))
            return unreadable(notAFile(status.st_mode));
        return unreadable(qt_error_string(error));
    }
    const auto closeFd = qScopeGuard([fd] { ::close(fd); });
    struct stat status = {};
    if (::fstat(fd, &status) != 0) return unreadable(qt_error_string(errno));
    if (const QString what = notAFile(status.st_mode); !what.isEmpty()) return unreadable(what);
    const auto tooLarge = [&result] {
        result.problem = DocumentProblem::TooLarge;
        result.reason = QString("The file is larger than %1 MiB; documents that large are not read.")
                            .arg(kMaxDocumentBytes / (1024 * 1024));
        return result;
    };
    if (status.st_size > kMaxDocumentBytes) return tooLarge();
    // One byte beyond the limit tells a file at the limit from one that grew meanwhile.
    QByteArray bytes(qsizetype(status.st_size) + 1, Qt::Uninitialized);
    qsizetype filled = 0;
    while (filled <= kMaxDocumentBytes) {
        if (filled == bytes.size()) bytes.resize(std::min<qsizetype>(bytes.size() * 2 + 4096, kMaxDocumentBytes + 1));
        const ssize_t got = ::read(fd, bytes.data() + filled, std::size_t(bytes.size() - filled));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return unreadable(qt_error_string(errno));
        if (got == 0) break;
        filled += got;
    }
    if (filled > kMaxDocumentBytes) return tooLarge();
    bytes.truncate(filled);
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

/*
 * Writes a QSettings file and turns a failed write into a plain reason. writeSettings syncs, gives
 * a fixed sentence for a format error, and for an access error asks reasonFor. reasonFor probes
 * the folder, then the file, then the disk's free space, and falls back to a general input/output
 * reason. userSettingsPath builds a throwaway INI QSettings in user scope only to read the file
 * name Qt picks for it.
 */
#include "files/qt/SettingsFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/statvfs.h>
#include <unistd.h>

#include "files/FileError.h"

namespace ks {
namespace {

// QSettings tells only that the write failed; the place tells why.
QString reasonFor(const QString& fileName) {
    const QByteArray file = QFile::encodeName(fileName);
    const QByteArray folder = QFile::encodeName(QFileInfo(fileName).absolutePath());
    if (::access(folder.constData(), W_OK) != 0) return QString::fromStdString(describeFileError(errno));
    // The file exists but cannot be written; EACCES from this second check means its own
    // permissions refuse it.
    if (::access(file.constData(), F_OK) == 0 && ::access(file.constData(), W_OK) != 0)
        return errno == EACCES ? QString("The file is read-only") : QString::fromStdString(describeFileError(errno));
    struct statvfs disk{};
    if (::statvfs(folder.constData(), &disk) == 0 && disk.f_bavail == 0)
        return QString::fromStdString(describeFileError(ENOSPC));
    // Nothing found on the spot, so the general input/output reason.
    return QString::fromStdString(describeFileError(EIO));
}

}  // namespace

QString writeSettings(QSettings& settings) {
    settings.sync();
    switch (settings.status()) {
    case QSettings::NoError: return {};
    case QSettings::FormatError: return "The settings file is damaged.";
    case QSettings::AccessError: break;
    }
    return reasonFor(settings.fileName()) + ".";
}

QString userSettingsPath() {
    return QSettings(QSettings::IniFormat, QSettings::UserScope, "kreidon-synth", "kreidon-synth").fileName();
}

}  // namespace ks

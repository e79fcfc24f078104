#include "document/SessionFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <algorithm>
#include <atomic>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "document/DocumentLimits.h"

namespace ks::sessions {
namespace {

const QString kSessionSuffix = QString(".") + kDocumentSuffix;
const char* const kHandledSuffix = ".handled";
const char* const kLegacyNames[] = {"last-session.ksynth", "previous-session.ksynth"};

QString passwdHome() {
    struct passwd entry {};
    struct passwd* found = nullptr;
    char buffer[4096];
    if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) != 0 || !found || !found->pw_dir) return {};
    return QFile::decodeName(found->pw_dir);
}

bool isAbsolute(const QString& path) { return path.startsWith('/'); }

// Whether a copy holds the lock of this session: a missing lock file means none does.
bool isRunning(const QString& sessionPath) {
    const QByteArray lock = QFile::encodeName(lockPathOf(sessionPath));
    const int fd = ::open(lock.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // Shared and at once: scanning copies do not stand in each other's way.
    const bool running = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return running;
}

// Only the small "session" part matters here; the board is not decoded.
void readInfo(Earlier& e) {
    QFile file(e.path);
    if (!file.open(QIODevice::ReadOnly)) return;
    const QByteArray bytes = file.read(kMaxDocumentBytes + 1);
    if (bytes.size() > kMaxDocumentBytes) return;
    const QJsonDocument json = QJsonDocument::fromJson(bytes);
    if (!json.isObject() || json.object().value("format").toString() != kDocumentFormatName) return;
    e.readable = true;
    const QJsonObject session = json.object().value("session").toObject();
    e.info.documentPath = session.value("document").toString();
    e.info.modified = session.value("modified").toBool();
}

Earlier describe(const QString& path, bool legacy, bool withInfo) {
    Earlier e;
    e.path = path;
    e.legacy = legacy;
    e.keptAt = QFileInfo(path).lastModified().toUTC();
    e.handled = QFileInfo::exists(path + kHandledSuffix);
    if (withInfo) readInfo(e);
    return e;
}

}  // namespace

QString dataHome(const QString& xdgDataHome, const QString& home, const QString& passwdHome) {
    if (isAbsolute(xdgDataHome)) return QDir::cleanPath(xdgDataHome);
    const QString base = isAbsolute(home) ? home : passwdHome;
    if (!isAbsolute(base) || QDir::cleanPath(base) == "/") return {};
    return QDir::cleanPath(base) + "/.local/share";
}

QString programFolder(QString* problem) {
    // Tests of the window keep their sessions where Qt's test mode puts the program's data.
    if (QStandardPaths::isTestModeEnabled()) return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    const QString data = dataHome(qEnvironmentVariable("XDG_DATA_HOME"), qEnvironmentVariable("HOME"), passwdHome());
    if (data.isEmpty()) {
        if (problem) *problem = "There is no folder to keep the session in: HOME is not set and the user has no home folder.";
        return {};
    }
    QString folder = data;
    if (!QCoreApplication::organizationName().isEmpty()) folder += "/" + QCoreApplication::organizationName();
    if (!QCoreApplication::applicationName().isEmpty()) folder += "/" + QCoreApplication::applicationName();
    return folder;
}

QString lockPathOf(const QString& sessionPath) {
    QString lock = sessionPath;
    if (lock.endsWith(kSessionSuffix)) lock.chop(kSessionSuffix.size());
    return lock + ".lock";
}

QString newSessionPath(const QString& programFolder) {
    // The time, the process id and a count within the process make the name unique among
    // copies, present and past.
    static std::atomic<int> count{0};
    return programFolder + "/" + kFolderName + "/" +
           QDateTime::currentDateTimeUtc().toString("yyyyMMdd-hhmmss-zzz") + "-" + QString::number(::getpid()) + "-" +
           QString::number(count++) + kSessionSuffix;
}

std::vector<Earlier> earlier(const QString& programFolder, bool readInfo) {
    std::vector<Earlier> found;
    if (programFolder.isEmpty()) return found;
    const QDir folder(programFolder + "/" + kFolderName);
    for (const QString& name : folder.entryList({"*" + kSessionSuffix}, QDir::Files)) {
        const QString path = folder.filePath(name);
        if (!isRunning(path)) found.push_back(describe(path, false, readInfo));
    }
    for (const char* name : kLegacyNames) {
        const QString path = programFolder + "/" + name;
        if (QFileInfo(path).isFile()) found.push_back(describe(path, true, readInfo));
    }
    std::stable_sort(found.begin(), found.end(), [](const Earlier& a, const Earlier& b) { return a.keptAt > b.keptAt; });
    return found;
}

const Earlier* toOffer(const std::vector<Earlier>& earlier) {
    for (const Earlier& e : earlier)
        if (e.readable && e.info.modified && !e.handled) return &e;
    return nullptr;
}

void prune(const QString& programFolder, const std::vector<Earlier>& earlier, const QDateTime& now) {
    if (programFolder.isEmpty()) return;
    int kept = 0;
    for (const Earlier& e : earlier) {
        if (e.legacy) continue;  // an earlier version's files are left as they are
        if (kept < kKeepEnded) {
            ++kept;
            continue;
        }
        // What cannot be read may hold work as well as what says it does.
        const bool mayHoldWork = !e.readable || e.info.modified;
        if (mayHoldWork && e.keptAt.daysTo(now) < kKeepUnsavedDays) continue;
        QFile::remove(e.path);
        QFile::remove(e.path + kHandledSuffix);
        QFile::remove(lockPathOf(e.path));
    }
    // Lock files and marks without a session: copies that ended before they kept anything.
    const QDir folder(programFolder + "/" + kFolderName);
    for (const QString& name : folder.entryList({"*.lock", QString("*") + kHandledSuffix}, QDir::Files)) {
        QString session = folder.filePath(name);
        session.chop(name.endsWith(".lock") ? 5 : int(std::strlen(kHandledSuffix)));
        if (!session.endsWith(kSessionSuffix)) session += kSessionSuffix;
        if (QFileInfo::exists(session) || isRunning(session)) continue;
        QFile::remove(folder.filePath(name));
    }
    // Half-written files beside a session (name.ksynth.XXXXXX) of copies that died while
    // writing; a running copy holds its lock while it writes.
    for (const QString& name : folder.entryList({"*" + kSessionSuffix + ".*"}, QDir::Files)) {
        if (name.endsWith(kHandledSuffix)) continue;
        const QString session = folder.filePath(name.left(name.indexOf(kSessionSuffix + ".") + kSessionSuffix.size()));
        if (!isRunning(session)) QFile::remove(folder.filePath(name));
    }
}

void markHandled(const QString& sessionPath) {
    QFile mark(sessionPath + kHandledSuffix);
    if (mark.open(QIODevice::WriteOnly)) mark.close();
}

RunLock::~RunLock() {
    if (fd_ >= 0) ::close(fd_);
}

QString RunLock::claim(const QString& sessionPath) {
    if (fd_ >= 0) return {};
    const QString lockPath = lockPathOf(sessionPath);
    const QByteArray name = QFile::encodeName(lockPath);
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return QString("The session's lock cannot be made: %1.").arg(QString::fromLocal8Bit(std::strerror(errno)));
    // Blocking: a scanning copy holds it shared for a moment at most.
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno == EINTR) continue;
        const QString reason = QString("The session cannot be locked: %1.").arg(QString::fromLocal8Bit(std::strerror(errno)));
        ::close(fd);
        return reason;
    }
    // A copy pruning leftovers may have removed the file between its creation and the lock.
    struct stat held {}, named {};
    if (::fstat(fd, &held) != 0 || ::stat(name.constData(), &named) != 0 || held.st_ino != named.st_ino ||
        held.st_dev != named.st_dev) {
        ::close(fd);
        return claim(sessionPath);
    }
    fd_ = fd;
    lockPath_ = lockPath;
    return {};
}

void RunLock::release() {
    if (fd_ < 0) return;
    QFile::remove(lockPath_);
    ::close(fd_);
    fd_ = -1;
}

}  // namespace ks::sessions

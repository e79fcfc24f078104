#include "files/AtomicFile.h"

#include <cerrno>
#include <climits>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/FileError.h"

namespace ks {
namespace {

constexpr int kMaxLinks = 40;              // as the kernel allows in a path
constexpr std::size_t kMaxTempBase = 200;  // keeps the temporary's name within NAME_MAX

std::string folderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string baseOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows symbolic links at the end of the path to the file they name (which need not exist).
bool resolveLinks(std::string& path, int& err) {
    for (int hops = 0; hops <= kMaxLinks; ++hops) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
        std::string link(PATH_MAX, '\0');
        const ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= link.size()) {
            err = n < 0 ? errno : n == 0 ? ENOENT : ENAMETOOLONG;
            return false;
        }
        link.resize(static_cast<std::size_t>(n));
        path = link.front() == '/' ? link : folderOf(path) + "/" + link;
    }
    err = ELOOP;
    return false;
}

std::string randomSuffix() {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937 random(std::random_device{}() ^ static_cast<unsigned>(::getpid()));
    std::string s(6, 'x');
    for (char& c : s) c = kLetters[random() % (sizeof kLetters - 1)];
    return s;
}

}  // namespace

bool AtomicFile::failWith(int err, std::string words) {
    if (error_.empty()) {
        errno_ = err;
        error_ = words.empty() ? describeFileError(err) : std::move(words);
    }
    cancel();
    return false;
}

void AtomicFile::fail(int err) { failWith(err); }

bool AtomicFile::open(const std::string& path) {
    cancel();
    error_.clear();
    errno_ = 0;
    target_ = path;
    if (path.empty()) return failWith(ENOENT, "There is no file name");
    int err = 0;
    if (!resolveLinks(target_, err)) return failWith(err);

    struct stat existing;
    const bool exists = ::stat(target_.c_str(), &existing) == 0;
    if (exists) {
        if (S_ISDIR(existing.st_mode)) return failWith(EISDIR);
        if (!S_ISREG(existing.st_mode)) return failWith(EINVAL, "It is not a plain file");
        // A rename would replace a file that may not be written, where the folder allows it:
        // the file's own rules decide, as they do for a plain write.
        if (::access(target_.c_str(), W_OK) != 0) {
            const int why = errno;
            return failWith(why, why == EACCES || why == EPERM ? "The file is read-only" : std::string());
        }
    } else if (errno != ENOENT) {
        return failWith(errno);
    }

    const std::string base = baseOf(target_).substr(0, kMaxTempBase);
    const std::string prefix = (folderOf(target_) == "/" ? std::string() : folderOf(target_)) + "/." + base + ".part-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary_ = prefix + randomSuffix();
        // 0666: the kernel takes the umask (or the folder's default ACL) off, as for any new file.
        fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0 || errno != EEXIST) break;
    }
    if (fd_ < 0) {
        const int why = errno;
        temporary_.clear();
        return failWith(why);
    }
    if (exists) {
        // The owner first: a change of owner clears the set-id bits that the mode then restores.
        if (existing.st_uid != ::geteuid() || existing.st_gid != ::getegid()) {
            if (::fchown(fd_, existing.st_uid, existing.st_gid) != 0) {
                // Without the privilege the new file is ours, as it would be from anyone's save.
            }
        }
        if (::fchmod(fd_, existing.st_mode & 07777) != 0) return failWith(errno);
    }
    return true;
}

bool AtomicFile::write(const void* data, std::size_t size) {
    if (fd_ < 0) return failWith(EBADF, "The file is not open");
    const char* at = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd_, at, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return failWith(errno);
        }
        if (n == 0) return failWith(ENOSPC);
        at += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool AtomicFile::commit() {
    if (fd_ < 0) return failWith(EBADF, "The file is not open");
    if (::fsync(fd_) != 0) return failWith(errno);
    const int fd = fd_;
    fd_ = -1;
    // Linux closes the descriptor even when close() reports an interruption.
    if (::close(fd) != 0 && errno != EINTR) return failWith(errno);
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) return failWith(errno);
    temporary_.clear();
    // The rename itself is on disk only once the folder is.
    const int folder = ::open(folderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return failWith(errno);
    const bool synced = ::fsync(folder) == 0 || errno == EINVAL || errno == EROFS;
    const int why = errno;
    ::close(folder);
    return synced || failWith(why);
}

void AtomicFile::cancel() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
}

bool writeFileAtomically(const std::string& path, const void* data, std::size_t size, std::string& error) {
    AtomicFile file;
    if (file.open(path) && file.write(data, size) && file.commit()) return true;
    error = file.error();
    return false;
}

}  // namespace ks

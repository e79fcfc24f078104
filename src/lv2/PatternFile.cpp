/*
 * Reads a pattern file whole for the worker, or gives a reason in plain words why it could not.
 * The file is opened without blocking, and its type and size are then checked with fstat on that
 * same descriptor, so the checks apply to the file actually opened. The bytes are then read until
 * the size seen or the end of the file. Errno codes become sentences through reasonFor, and
 * Descriptor closes the file on every return path.
 */
#include "lv2/PatternFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/document/DocumentLimits.h"

namespace ks::lv2 {
namespace {

// Known errno values map to sentences a user can follow; any other falls back to the C library's
// own message.
std::string reasonFor(int err) {
    switch (err) {
        case ENOENT: return "there is no such file";
        case EACCES:
        case EPERM: return "you do not have permission to read it";
        case EISDIR: return "it is a folder";
        case ENOTDIR: return "part of the path is not a folder";
        case ELOOP: return "the path has too many symbolic links";
        case ENAMETOOLONG: return "the file name is too long";
        case EIO: return "the disk reported an error while reading";
        case EMFILE:
        case ENFILE: return "too many files are open";
        case ENOMEM: return "there is not enough memory";
        default: return std::strerror(err);
    }
}

// Closes the descriptor when it leaves scope, so each early return below releases it; a negative
// fd from a failed open is never closed.
struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

PatternFileRead readPatternFile(const std::string& path) {
    PatternFileRead read;
    // Not blocking: opening a pipe would wait for a writer.
    Descriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)};
    if (file.fd < 0) {
        read.problem = reasonFor(errno);
        return read;
    }
    struct stat info {};
    if (::fstat(file.fd, &info) != 0) {
        read.problem = reasonFor(errno);
        return read;
    }
    if (S_ISDIR(info.st_mode)) {
        read.problem = "it is a folder";
        return read;
    }
    if (!S_ISREG(info.st_mode)) {
        read.problem = "it is not a regular file";
        return read;
    }
    // The MiB figure uses integer division, so a limit that is not a whole number of MiB is shown
    // rounded down.
    if (info.st_size > kMaxDocumentBytes) {
        read.problem = "it is larger than a document can be (" + std::to_string(kMaxDocumentBytes / (1024 * 1024)) + " MiB)";
        return read;
    }
    read.bytes.resize(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (done < read.bytes.size()) {
        const ssize_t n = ::read(file.fd, read.bytes.data() + done, read.bytes.size() - done);
        // A read cut short by a signal is simply retried.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            read.problem = reasonFor(errno);
            read.bytes.clear();
            return read;
        }
        if (n == 0) break;  // it shrank while read: what is there is what it holds
        done += static_cast<std::size_t>(n);
    }
    // Trims to what was read if the file shrank; problem stays empty, so ok() is true.
    read.bytes.resize(done);
    return read;
}

}  // namespace ks::lv2

#pragma once
#include <cstddef>
#include <string>

namespace ks {

// Replaces a file as a whole, or not at all. The bytes go to a temporary file beside the real
// target (a symbolic link is written through, so the link stays and the rename stays within the
// target's own folder); commit() puts it in place only once the bytes are on disk. The rules of
// the place are those of a plain write: an existing file that may not be written is refused, the
// new file gets the existing file's mode (and owner, where allowed), or 0666 less the umask.
// Any failure, and a cancel or destruction before commit(), removes the temporary file and leaves
// the old file whole. Paths are the bytes the system uses (no text conversion here).
class AtomicFile {
public:
    AtomicFile() = default;
    ~AtomicFile() { cancel(); }
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    bool open(const std::string& path);
    // Writes all of it, through short writes and interruptions.
    bool write(const void* data, std::size_t size);
    // fsync, close, rename over the target, fsync the folder.
    bool commit();
    void cancel();

    // The temporary file's descriptor, for writers that write through it themselves; they
    // report their failures with fail().
    int fd() const { return fd_; }
    void fail(int err);

    bool isOpen() const { return fd_ >= 0; }
    const std::string& target() const { return target_; }
    const std::string& temporary() const { return temporary_; }
    // The reason of the first failure, in plain words, and its error number.
    const std::string& error() const { return error_; }
    int errorNumber() const { return errno_; }

private:
    bool failWith(int err, std::string words = {});

    int fd_ = -1;
    std::string target_, temporary_, error_;
    int errno_ = 0;
};

// The whole of a write in one call. Returns false with the reason in `error`.
bool writeFileAtomically(const std::string& path, const void* data, std::size_t size, std::string& error);

}  // namespace ks

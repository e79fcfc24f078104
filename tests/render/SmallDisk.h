#pragma once
#include <csignal>
#include <filesystem>

#include <sys/mount.h>
#include <sys/resource.h>

namespace ks::test {

// A disk of 64 KiB: a tmpfs mounted for the test where that is allowed, else a file size
// limit on the process, which fails writes past it as a full disk does.
class SmallDisk {
public:
    static constexpr rlim_t kBytes = 64 * 1024;
    explicit SmallDisk(const std::filesystem::path& where) : path_(where / "disk") {
        std::filesystem::create_directory(path_);
        mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", 0, "size=64k") == 0;
        if (mounted_) return;
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previousSignal_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = kBytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~SmallDisk() {
        if (mounted_) {
            ::umount(path_.c_str());
        } else {
            ::setrlimit(RLIMIT_FSIZE, &saved_);
            std::signal(SIGXFSZ, previousSignal_);
        }
    }
    const std::filesystem::path& path() const { return path_; }
    bool mounted() const { return mounted_; }

private:
    std::filesystem::path path_;
    bool mounted_ = false;
    rlimit saved_{};
    void (*previousSignal_)(int) = SIG_DFL;
};

}  // namespace ks::test

#pragma once
// Folders, contents and a second user for the file tests.
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ks::test {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary one that every user may pass through.
struct Folder {
    fs::path path;
    Folder() {
        static std::atomic<int> count{0};
        path = fs::temp_directory_path() / ("ks-files-" + std::to_string(::getpid()) + "-" + std::to_string(count++));
        fs::create_directories(path);
        fs::permissions(path, fs::perms(0755));
    }
    ~Folder() {
        std::error_code ignored;
        // Read-only folders inside must open again before they can be emptied.
        for (auto it = fs::recursive_directory_iterator(path, ignored); it != fs::recursive_directory_iterator();
             it.increment(ignored))
            if (!it->is_symlink(ignored) && it->is_directory(ignored)) fs::permissions(it->path(), fs::perms(0755), ignored);
        fs::remove_all(path, ignored);
    }
    std::string file(const std::string& name) const { return (path / name).string(); }
};

inline std::string contentsOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void putFile(const std::string& path, const std::string& bytes, mode_t mode = 0644) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    ::chmod(path.c_str(), mode);
}

// The temporary files a write left in a folder.
inline std::vector<std::string> leftovers(const fs::path& folder) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().find(".part-") != std::string::npos) found.push_back(entry.path());
    return found;
}

// Fills the disk that holds `folder` to its last byte; removing the returned filler frees it.
inline fs::path fillDisk(const fs::path& folder) {
    const fs::path filler = folder / "filler";
    const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const std::string block(4096, 'f');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    for (char c = 'f'; ::write(fd, &c, 1) > 0;) {
    }
    ::close(fd);
    return filler;
}

inline mode_t modeOf(const std::string& path) {
    struct stat st{};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

// Runs `attempt` as an ordinary user: as is when this process is one, else in a child that
// became "nobody", because root writes past every permission. Returns what it returned, and
// its words in `words`.
inline bool asOrdinaryUser(const std::function<bool(std::string&)>& attempt, std::string& words) {
    if (::geteuid() != 0) return attempt(words);
    int out[2];
    if (::pipe(out) != 0) return false;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(out[0]);
        std::string childWords;
        bool ok = false;
        if (::setgid(65534) == 0 && ::setuid(65534) == 0)
            ok = attempt(childWords);
        else
            childWords = "could not become nobody";
        [[maybe_unused]] const ssize_t sent = ::write(out[1], childWords.data(), childWords.size());
        ::_exit(ok ? 0 : 1);
    }
    ::close(out[1]);
    words.clear();
    char buffer[512];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) words.append(buffer, static_cast<std::size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace ks::test

// What putting a file's bytes on disk costs: the whole-or-nothing write (temporary file, fsync,
// rename, fsync of the folder) against a plain write and rename without syncs, on the disk that
// holds TMPDIR (or /tmp). The sizes are a heavily drawn document's at pixel ratios 1 and 2.
//   build/bench/file_write_bench
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "files/AtomicFile.h"

namespace {

namespace fs = std::filesystem;

struct BenchFolder {
    fs::path path = fs::temp_directory_path() / ("ks-file-bench-" + std::to_string(::getpid()));
    BenchFolder() { fs::create_directories(path); }
    ~BenchFolder() { fs::remove_all(path); }
};

void BM_WholeOrNothingWrite(benchmark::State& state) {
    BenchFolder dir;
    const std::string bytes(static_cast<std::size_t>(state.range(0)), 'x');
    const std::string path = (dir.path / "heavy.ksynth").string();
    for (auto _ : state) {
        std::string error;
        if (!ks::writeFileAtomically(path, bytes.data(), bytes.size(), error)) state.SkipWithError(error.c_str());
    }
}

// The reference: the same bytes and rename, left in the page cache.
void BM_PlainWriteAndRename(benchmark::State& state) {
    BenchFolder dir;
    const std::string bytes(static_cast<std::size_t>(state.range(0)), 'x');
    const std::string temp = (dir.path / ".heavy.tmp").string(), path = (dir.path / "heavy.ksynth").string();
    for (auto _ : state) {
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const bool written = fd >= 0 && ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
        if (fd >= 0) ::close(fd);
        if (!written || ::rename(temp.c_str(), path.c_str()) != 0) state.SkipWithError("plain write failed");
    }
}

}  // namespace

BENCHMARK(BM_WholeOrNothingWrite)->Arg(44063)->Arg(122578)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainWriteAndRename)->Arg(44063)->Arg(122578)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();

// The recorder against the engine rendering on a thread of its own, a writer held up as a slow
// disk holds it, and a disk that fills up.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/SoundEngine.h"
#include "files/FileError.h"
#include "render/Recorder.h"
#include "SmallDisk.h"
#include "WavHeader.h"
#include "sequencer/PatternReset.h"
#include "sound/OfflineDevice.h"

using namespace ks;
using ks::test::SmallDisk;
namespace fs = std::filesystem;

namespace {

// An engine playing a pattern of changing tones and short steps, rendered by whoever calls render.
struct PlayingEngine {
    SoundEngine engine{std::make_unique<OfflineDevice>()};
    PlayingEngine() {
        engine.InitAudio(0);
        engine.startPlayback();
        ControlPanel& panel = engine.offlinePanel();
        panel.sltempo.setValue(40);
        for (int i = 0; i < kSteps; ++i) {
            WriteStartColumn(panel, i, 3);
            panel.Slidertone[i].setValue(1 + (i * 5) % 12);
            panel.Slidertl1[i].setValue(i % 8);
            panel.Sliderw21[i].setValue((i * 3) % 8);
        }
        engine.offlineVoice().level = 100;
        engine.startPlayingAtOnce();
    }
};

struct AudioFile {
    bool opened = false;
    int rate = 0, channels = 0, format = 0;
    std::int64_t framesInHeader = 0;
    std::vector<std::int16_t> samples;
};

AudioFile readAudio(const std::string& path) {
    AudioFile file;
    SF_INFO info{};
    SNDFILE* sf = sf_open(path.c_str(), SFM_READ, &info);
    if (!sf) return file;
    file.opened = true;
    file.rate = info.samplerate;
    file.channels = info.channels;
    file.format = info.format;
    // Read to the end: a stream cut short may not know its length.
    std::int16_t chunk[4096];
    for (sf_count_t n; (n = sf_read_short(sf, chunk, 4096)) > 0;) file.samples.insert(file.samples.end(), chunk, chunk + n);
    file.framesInHeader = info.frames;
    sf_close(sf);
    return file;
}

// Sample i of a noise no stretch of which repeats, and which no encoder can make much smaller.
std::int16_t noise(std::int64_t i) {
    std::uint64_t x = static_cast<std::uint64_t>(i) * 0x9E3779B97F4A7C15ull;
    x ^= x >> 29;
    x *= 0xBF58476D1CE4E5B9ull;
    return static_cast<std::int16_t>(x >> 48);
}

// The names in a folder.
std::set<std::string> filesIn(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "ks-recorder-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempDir() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    fs::path path_;
};

struct FormatCase {
    const char* suffix;
    int majorFormat;    // as libsndfile reads the recording back
    const char* magic;  // the file's first four bytes
};
std::string caseName(const ::testing::TestParamInfo<FormatCase>& info) { return info.param.suffix; }
void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.suffix; }
// A WAV recording is written as RF64 that keeps to a plain RIFF header while it is under
// 4 GiB; libsndfile's RIFF header then has an extensible format chunk, read back as WAVEX.
constexpr FormatCase kFormats[] = {{"wav", SF_FORMAT_WAVEX, "RIFF"}, {"flac", SF_FORMAT_FLAC, "fLaC"}};

std::string firstBytes(const std::string& path) {
    std::string head(4, '\0');
    std::ifstream(path, std::ios::binary).read(head.data(), 4);
    return head;
}

class RecorderFormat : public ::testing::TestWithParam<FormatCase> {};

}  // namespace

TEST_P(RecorderFormat, HoldsExactlyTheBlocksTheEngineRenderedOnItsThread) {
    TempDir dir;
    const std::string path = dir.file(std::string("take.") + GetParam().suffix);
    std::string error;
    auto recorder = Recorder::start(path, error);
    ASSERT_TRUE(recorder) << error;
    PlayingEngine playing;
    playing.engine.setTap(recorder.get());

    // Blocks of all sizes, across the recorder's own block boundaries.
    std::vector<std::int16_t> rendered;
    std::thread audio([&] {
        const int sizes[] = {128, 1, 300, 512, 77, 1024, 511, 513};
        std::vector<std::int16_t> block(1024);
        for (int i = 0; rendered.size() < 3 * 22050; ++i) {
            const int n = sizes[i % std::size(sizes)];
            playing.engine.render(block.data(), n);
            rendered.insert(rendered.end(), block.begin(), block.begin() + n);
        }
    });
    audio.join();
    playing.engine.setTap(nullptr);
    ASSERT_TRUE(recorder->finish(error)) << error;

    ASSERT_GT(std::set<std::int16_t>(rendered.begin(), rendered.end()).size(), 50u) << "the pattern is silent";
    const AudioFile file = readAudio(path);
    ASSERT_TRUE(file.opened);
    EXPECT_EQ(file.rate, 22050);
    EXPECT_EQ(file.channels, 1);
    EXPECT_EQ(file.format & SF_FORMAT_TYPEMASK, GetParam().majorFormat);
    EXPECT_EQ(file.format & SF_FORMAT_SUBMASK, SF_FORMAT_PCM_16);
    EXPECT_EQ(firstBytes(path), GetParam().magic);
    if (GetParam().majorFormat != SF_FORMAT_FLAC) {
        EXPECT_EQ(ks::test::framesStatedInWavHeader(path), static_cast<std::int64_t>(rendered.size()));
    }
    EXPECT_EQ(recorder->framesWritten(), static_cast<std::int64_t>(rendered.size()));
    ASSERT_EQ(file.samples.size(), rendered.size());
    EXPECT_EQ(file.framesInHeader, static_cast<std::int64_t>(rendered.size()));
    EXPECT_TRUE(file.samples == rendered) << "the recording differs from what was rendered";
    EXPECT_EQ(filesIn(dir.path()), std::set<std::string>{fs::path(path).filename().string()});
}

INSTANTIATE_TEST_SUITE_P(Formats, RecorderFormat, ::testing::ValuesIn(kFormats), caseName);

// Recordings started and stopped while the engine renders in real time: each one is a
// whole stretch of the rendered sound, starting on a block, in the order they were made.
TEST(Recorder, StartedAndStoppedWhileTheEngineRendersEachHoldsAWholeStretch) {
    TempDir dir;
    PlayingEngine playing;
    constexpr int kBlock = 128;
    std::vector<std::int16_t> rendered;
    rendered.reserve(30 * 22050);
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::thread audio([&] {
        std::int16_t block[kBlock];
        while (!stop.load() && rendered.size() + kBlock <= rendered.capacity()) {
            playing.engine.render(block, kBlock);
            rendered.insert(rendered.end(), block, block + kBlock);
            ++blocks;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    // Counted in blocks rendered, which a busy machine spreads over more time.
    auto waitForBlocks = [&](int n) {
        const int until = blocks.load() + n;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (blocks.load() < until && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    std::vector<std::string> takes;
    for (int k = 0; k < 3; ++k) {
        takes.push_back(dir.file("take" + std::to_string(k) + ".wav"));
        std::string error;
        auto recorder = Recorder::start(takes.back(), error);
        ASSERT_TRUE(recorder) << error;
        playing.engine.setTap(recorder.get());
        waitForBlocks(150);
        playing.engine.setTap(nullptr);
        ASSERT_TRUE(recorder->finish(error)) << error;
        waitForBlocks(20);
    }
    stop = true;
    audio.join();

    std::size_t searchFrom = 0;
    for (const std::string& take : takes) {
        const AudioFile file = readAudio(take);
        ASSERT_TRUE(file.opened) << take;
        ASSERT_GT(file.samples.size(), 10u * kBlock) << take;
        ASSERT_EQ(file.samples.size() % kBlock, 0u) << "a take holds whole blocks";
        // The loops repeat, so the take may match at several blocks: the first one after
        // the previous take is where it was made.
        bool found = false;
        for (std::size_t at = searchFrom; at + file.samples.size() <= rendered.size() && !found; at += kBlock) {
            if (std::equal(file.samples.begin(), file.samples.end(), rendered.begin() + static_cast<std::ptrdiff_t>(at))) {
                found = true;
                searchFrom = at + file.samples.size();
            }
        }
        EXPECT_TRUE(found) << take << " is not a whole stretch of the rendered sound after the one before";
    }
}

TEST(Recorder, AFullQueueStopsTheRecordingAndTheFileKeepsWhatWasQueued) {
    TempDir dir;
    const std::string path = dir.file("slow.wav");
    std::promise<void> diskReady;
    std::shared_future<void> ready = diskReady.get_future().share();
    Recorder::Options options;
    options.queueBlocks = 4;
    options.beforeWrite = [ready] { ready.wait(); };  // the disk takes its time
    std::string error;
    auto recorder = Recorder::start(path, error, options);
    ASSERT_TRUE(recorder) << error;

    // The audio thread goes on pushing; none of these calls may wait for the writer.
    constexpr int kBlocks = 40;
    std::vector<std::int16_t> pushed(kBlocks * Recorder::kBlockFrames);
    for (std::size_t i = 0; i < pushed.size(); ++i) pushed[i] = noise(static_cast<std::int64_t>(i));
    for (int b = 0; b < kBlocks; ++b) recorder->push(pushed.data() + b * Recorder::kBlockFrames, Recorder::kBlockFrames);
    EXPECT_TRUE(recorder->stoppedByItself());
    diskReady.set_value();

    EXPECT_FALSE(recorder->finish(error));
    EXPECT_NE(error.find("keep up"), std::string::npos) << error;
    EXPECT_TRUE(recorder->fileKept());
    const AudioFile file = readAudio(path);
    ASSERT_TRUE(file.opened) << "the file of what was queued is in place";
    ASSERT_GE(file.samples.size(), 4u * Recorder::kBlockFrames);
    ASSERT_LT(file.samples.size(), pushed.size());
    EXPECT_EQ(file.samples.size() % Recorder::kBlockFrames, 0u);
    EXPECT_TRUE(std::equal(file.samples.begin(), file.samples.end(), pushed.begin()))
        << "the file must hold the first samples pushed, without a gap";
    EXPECT_EQ(filesIn(dir.path()), std::set<std::string>{"slow.wav"});
}

namespace {

class RecorderFullDisk : public ::testing::TestWithParam<FormatCase> {};

}  // namespace

TEST_P(RecorderFullDisk, StopsTheRecordingAndKeepsAValidFileOfWhatWasWritten) {
    TempDir dir;
    std::string path;
    std::unique_ptr<Recorder> recorder;
    std::vector<std::int16_t> pushed;
    std::string error;
    {
        SmallDisk disk(dir.path());
        std::printf("small disk: %s\n", disk.mounted() ? "tmpfs of 64 KiB" : "file size limit of 64 KiB");
        path = (disk.path() / (std::string("full.") + GetParam().suffix)).string();
        recorder = Recorder::start(path, error);
        ASSERT_TRUE(recorder) << error;
        // Three times what fits, at a few times real time; the recording stops long before.
        std::int16_t block[256];
        for (std::int64_t i = 0; i < 3 * 32 * 1024 && !recorder->stoppedByItself(); i += 256) {
            for (int j = 0; j < 256; ++j) block[j] = noise(i + j);
            recorder->push(block, 256);
            pushed.insert(pushed.end(), block, block + 256);
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        for (int wait = 0; wait < 3000 && !recorder->stoppedByItself(); ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_TRUE(recorder->stoppedByItself()) << "the recording went on past a full disk";
        EXPECT_FALSE(recorder->finish(error));
        std::printf("full disk: %s\n", error.c_str());
        EXPECT_TRUE(recorder->fileKept());
        EXPECT_FALSE(error.empty());

        const AudioFile file = readAudio(path);
        ASSERT_TRUE(file.opened) << "no valid file was kept";
        EXPECT_EQ(file.format & SF_FORMAT_TYPEMASK, GetParam().majorFormat);
        ASSERT_GT(file.samples.size(), 4096u) << "the file lost what was written";
        // A WAV file's header is rewritten in place with its length; a FLAC encoder that failed
        // can no longer go back to its header, and the stream is read to its end.
        if (GetParam().majorFormat != SF_FORMAT_FLAC) {
            EXPECT_EQ(file.framesInHeader, static_cast<std::int64_t>(file.samples.size()));
        }
        EXPECT_LE(static_cast<std::int64_t>(file.samples.size()), recorder->framesWritten());
        ASSERT_LE(file.samples.size(), pushed.size());
        EXPECT_TRUE(std::equal(file.samples.begin(), file.samples.end(), pushed.begin()))
            << "the file must hold the first samples pushed, without a gap";
        EXPECT_EQ(filesIn(disk.path()), std::set<std::string>{fs::path(path).filename().string()});
        recorder.reset();
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, RecorderFullDisk, ::testing::ValuesIn(kFormats), caseName);

TEST(Recorder, RefusesAFileItCannotMakeAndLeavesNothing) {
    TempDir dir;
    std::ofstream(dir.file("plain.txt")) << "not a folder";
    const struct {
        const char* name;
        std::string path;
    } cases[] = {
        {"missing folder", dir.file("missing/take.wav")},
        {"a file as folder", dir.file("plain.txt/take.wav")},
        {"no audio suffix", dir.file("take.mp3")},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(Recorder::start(c.path, error), nullptr) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
    EXPECT_EQ(filesIn(dir.path()), std::set<std::string>{"plain.txt"});
}

TEST(Recorder, RefusesWhatIsNoRegularFileWithoutWaitingOnIt) {
    TempDir dir;
    fs::create_directory(dir.path() / "folder.wav");
    ASSERT_EQ(::mkfifo(dir.file("pipe.wav").c_str(), 0644), 0);
    fs::create_symlink("/dev/null", dir.path() / "device.wav");
    const struct {
        const char* name;
        std::string path;
        const char* says;
    } cases[] = {
        {"a folder", dir.file("folder.wav"), "it is a folder"},
        // Opening a FIFO for writing would wait for a reader: it must be refused at once.
        {"a FIFO", dir.file("pipe.wav"), "not a regular file"},
        {"a symlink to a device", dir.file("device.wav"), "not a regular file"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(Recorder::start(c.path, error), nullptr) << c.name;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error;
    }
    EXPECT_TRUE(fs::is_directory(dir.path() / "folder.wav"));
    EXPECT_TRUE(fs::is_fifo(dir.path() / "pipe.wav"));
    EXPECT_EQ(filesIn(dir.path()), (std::set<std::string>{"device.wav", "folder.wav", "pipe.wav"}));
}

namespace {

constexpr int kRate = 22050;

// Records `frames` of noise into `path`; the reason when the recording fails.
std::string recordNoise(const std::string& path, std::int64_t frames) {
    std::string error;
    auto recorder = Recorder::start(path, error);
    if (!recorder) return "start: " + error;
    std::int16_t block[Recorder::kBlockFrames];
    for (std::int64_t done = 0; done < frames; done += Recorder::kBlockFrames) {
        const int n = static_cast<int>(std::min<std::int64_t>(Recorder::kBlockFrames, frames - done));
        for (int j = 0; j < n; ++j) block[j] = noise(done + j);
        recorder->push(block, n);
    }
    if (!recorder->finish(error)) return "finish: " + error;
    return "";
}

bool holdsNoise(const AudioFile& file, std::int64_t frames) {
    if (!file.opened || static_cast<std::int64_t>(file.samples.size()) != frames) return false;
    for (std::int64_t i = 0; i < frames; ++i)
        if (file.samples[static_cast<std::size_t>(i)] != noise(i)) return false;
    return true;
}

mode_t modeOf(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

class Umask {
public:
    explicit Umask(mode_t mask) : saved_(::umask(mask)) {}
    ~Umask() { ::umask(saved_); }

private:
    mode_t saved_;
};

}  // namespace

// The recording's file is opened as any file a person's program writes: the umask makes a new
// file's mode, an existing file keeps its own (and loses its old contents), and a symlink is
// written through to its target, staying a symlink.
TEST(Recorder, FollowsTheUmaskKeepsAnExistingModeAndWritesThroughASymlink) {
    constexpr std::int64_t kFrames = kRate / 2;
    struct Case {
        const char* name;
        mode_t umask;
        mode_t existingMode;   // 0: no file there before
        bool throughSymlink;
        mode_t expectedMode;
    };
    const Case cases[] = {
        {"new, umask 022", 022, 0, false, 0644},
        {"new, umask 027", 027, 0, false, 0640},
        {"new, umask 002", 002, 0, false, 0664},
        {"existing 0600", 022, 0600, false, 0600},
        {"existing 0664 under umask 077", 077, 0664, false, 0664},
        {"new behind a symlink", 027, 0, true, 0640},
        {"existing 0600 behind a symlink", 022, 0600, true, 0600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        fs::create_directory(dir.path() / "real");
        const fs::path target = dir.path() / "real" / "take.wav";
        if (c.existingMode != 0) {
            std::ofstream(target) << std::string(4 * kFrames, 'x');  // longer than the recording
            fs::permissions(target, static_cast<fs::perms>(c.existingMode));
        }
        fs::path path = target;
        if (c.throughSymlink) {
            path = dir.path() / "link.wav";
            fs::create_symlink("real/take.wav", path);
        }
        {
            Umask mask(c.umask);
            ASSERT_EQ(recordNoise(path.string(), kFrames), "");
        }
        EXPECT_EQ(modeOf(target), c.expectedMode) << std::oct << modeOf(target);
        EXPECT_TRUE(holdsNoise(readAudio(target.string()), kFrames)) << "the recording is not in the file";
        if (c.throughSymlink) {
            EXPECT_TRUE(fs::is_symlink(path)) << "the symlink was replaced";
            EXPECT_EQ(filesIn(dir.path()), (std::set<std::string>{"link.wav", "real"}));
        } else {
            EXPECT_EQ(filesIn(dir.path()), std::set<std::string>{"real"});
        }
        EXPECT_EQ(filesIn(dir.path() / "real"), std::set<std::string>{"take.wav"}) << "a file beside the take";
    }
}

namespace {

// A folder whose rules refuse writing, holding one file: a read-only tmpfs where mounting is
// allowed, else (as a user other than root) a folder and a file without write permission.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const fs::path& where) : path_(where / "ro") {
        fs::create_directory(path_);
        mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", 0, "size=64k") == 0;
        std::ofstream(path_ / "old.wav") << "old take";
        if (mounted_) {
            usable_ = ::mount("tmpfs", path_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=64k") == 0;
            expectedErrno_ = EROFS;
        } else if (::geteuid() != 0) {
            fs::permissions(path_ / "old.wav", fs::perms::owner_read);
            fs::permissions(path_, fs::perms::owner_read | fs::perms::owner_exec);
            usable_ = true;
            expectedErrno_ = EACCES;
        }
    }
    ~ReadOnlyFolder() {
        if (mounted_) {
            ::umount(path_.c_str());
        } else {
            std::error_code ignored;
            fs::permissions(path_, fs::perms::owner_all, ignored);
        }
    }
    const fs::path& path() const { return path_; }
    bool usable() const { return usable_; }
    int expectedErrno() const { return expectedErrno_; }

private:
    fs::path path_;
    bool mounted_ = false, usable_ = false;
    int expectedErrno_ = 0;
};

std::string contentsOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(Recorder, AFolderThatRefusesWritingIsToldInWordsAndItsFilesStayAsTheyWere) {
    TempDir dir;
    ReadOnlyFolder folder(dir.path());
    if (!folder.usable()) GTEST_SKIP() << "neither a read-only mount nor a user without root's rights here";
    // The system's reason in the program's own words, following a colon.
    std::string reason = describeFileError(folder.expectedErrno());
    reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
    const struct {
        const char* name;
        fs::path path;
        const char* says;
    } cases[] = {
        {"a new file", folder.path() / "new.wav", "cannot write into the folder: "},
        {"an existing file", folder.path() / "old.wav", "cannot write the file: "},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(Recorder::start(c.path.string(), error), nullptr) << c.name;
        EXPECT_EQ(error, c.says + reason) << c.name;
    }
    EXPECT_EQ(filesIn(folder.path()), std::set<std::string>{"old.wav"});
    EXPECT_EQ(contentsOf(folder.path() / "old.wav"), "old take");
}

namespace {

struct KillCase {
    FormatCase format;
    double killAfterSeconds;  // of sound pushed
};
void PrintTo(const KillCase& c, std::ostream* os) { *os << c.format.suffix << " after " << c.killAfterSeconds << " s"; }
std::string killCaseName(const ::testing::TestParamInfo<KillCase>& info) {
    return std::string(info.param.format.suffix) + "_" + std::to_string(static_cast<int>(info.param.killAfterSeconds * 1000)) +
           "ms";
}

// The child: records noise at the pace of real sound into `path`, counting what it pushed in
// `pushed` (shared with the parent) before each push, until it is killed.
[[noreturn]] void recordUntilKilled(const std::string& path, std::atomic<std::int64_t>* pushed) {
    std::string error;
    auto recorder = Recorder::start(path, error);
    if (!recorder) ::_exit(2);
    std::int16_t block[Recorder::kBlockFrames];
    const auto start = std::chrono::steady_clock::now();
    for (std::int64_t done = 0; done < 120 * kRate; done += Recorder::kBlockFrames) {
        for (int j = 0; j < Recorder::kBlockFrames; ++j) block[j] = noise(done + j);
        pushed->store(done + Recorder::kBlockFrames, std::memory_order_release);
        recorder->push(block, Recorder::kBlockFrames);
        if (recorder->stoppedByItself()) ::_exit(4);
        std::this_thread::sleep_until(start + std::chrono::microseconds((done + Recorder::kBlockFrames) * 1000000 / kRate));
    }
    ::_exit(3);
}

class RecorderKilled : public ::testing::TestWithParam<KillCase> {};

}  // namespace

// A program killed while it records (SIGKILL: nothing of it runs any more) leaves at the
// chosen path a file that plays, whose header states its length, holding all the sound
// pushed but at most the last second.
TEST_P(RecorderKilled, LeavesAPlayableFileOfAllButTheLastSecond) {
    TempDir dir;
    const std::string path = dir.file(std::string("take.") + GetParam().format.suffix);
    void* shared = ::mmap(nullptr, sizeof(std::atomic<std::int64_t>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(shared, MAP_FAILED);
    auto* pushed = new (shared) std::atomic<std::int64_t>(0);
    const std::int64_t killAt = static_cast<std::int64_t>(GetParam().killAfterSeconds * kRate);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) recordUntilKilled(path, pushed);
    int status = 0;
    bool ended = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (pushed->load(std::memory_order_acquire) < killAt && !ended && std::chrono::steady_clock::now() < deadline) {
        ended = ::waitpid(child, &status, WNOHANG) == child;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (!ended) {
        ::kill(child, SIGKILL);
        ASSERT_EQ(::waitpid(child, &status, 0), child);
    }
    const std::int64_t soFar = pushed->load(std::memory_order_acquire);
    ::munmap(shared, sizeof(std::atomic<std::int64_t>));
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the recording ended before it was killed, status " << status << " after " << soFar << " frames";

    const AudioFile file = readAudio(path);
    ASSERT_TRUE(file.opened) << "no playable file after the kill: " << sf_strerror(nullptr);
    EXPECT_EQ(file.format & SF_FORMAT_TYPEMASK, GetParam().format.majorFormat);
    EXPECT_EQ(firstBytes(path), GetParam().format.magic);
    const auto held = static_cast<std::int64_t>(file.samples.size());
    const double lostMs = 1000.0 * static_cast<double>(soFar - held) / kRate;
    std::printf("killed after %.0f ms of sound: the %s file holds %.0f ms, %.0f ms lost\n", 1000.0 * soFar / kRate,
                GetParam().format.suffix, 1000.0 * held / kRate, lostMs);
    EXPECT_GE(held, soFar - kRate) << "more than a second of the take was lost";
    ASSERT_LE(held, soFar);
    EXPECT_TRUE(holdsNoise(file, held)) << "the file does not hold the start of the take as pushed";
    // A WAV file's header states its length; a FLAC stream cut short says its length is
    // unknown (libsndfile reads it to its end).
    if (GetParam().format.majorFormat != SF_FORMAT_FLAC) {
        EXPECT_EQ(file.framesInHeader, held);
        EXPECT_EQ(ks::test::framesStatedInWavHeader(path), held) << "the header does not state the file's length";
    }
    EXPECT_EQ(filesIn(dir.path()), std::set<std::string>{fs::path(path).filename().string()});
}

// The header is brought up to date after each half second of sound written: 1.49 s is just
// before the third update, where the most is lost.
constexpr KillCase kKillCases[] = {
    {kFormats[0], 1.3}, {kFormats[0], 1.49}, {kFormats[0], 3.1},
    {kFormats[1], 1.3}, {kFormats[1], 1.49}, {kFormats[1], 3.1},
};
INSTANTIATE_TEST_SUITE_P(Formats, RecorderKilled, ::testing::ValuesIn(kKillCases), killCaseName);

// The recorder against the engine rendering on a thread of its own, a writer held up as a slow
// disk holds it, and a disk that fills up.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <future>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "engine/SoundEngine.h"
#include "render/Recorder.h"
#include "SmallDisk.h"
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
    int majorFormat;
};
std::string caseName(const ::testing::TestParamInfo<FormatCase>& info) { return info.param.suffix; }
void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.suffix; }
constexpr FormatCase kFormats[] = {{"wav", SF_FORMAT_WAV}, {"flac", SF_FORMAT_FLAC}};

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
    std::thread audio([&] {
        std::int16_t block[kBlock];
        while (!stop.load() && rendered.size() + kBlock <= rendered.capacity()) {
            playing.engine.render(block, kBlock);
            rendered.insert(rendered.end(), block, block + kBlock);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    std::vector<std::string> takes;
    for (int k = 0; k < 3; ++k) {
        takes.push_back(dir.file("take" + std::to_string(k) + ".wav"));
        std::string error;
        auto recorder = Recorder::start(takes.back(), error);
        ASSERT_TRUE(recorder) << error;
        playing.engine.setTap(recorder.get());
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        playing.engine.setTap(nullptr);
        ASSERT_TRUE(recorder->finish(error)) << error;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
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
        for (int wait = 0; wait < 200 && !recorder->stoppedByItself(); ++wait)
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
        if (GetParam().majorFormat == SF_FORMAT_WAV)
            EXPECT_EQ(file.framesInHeader, static_cast<std::int64_t>(file.samples.size()));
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

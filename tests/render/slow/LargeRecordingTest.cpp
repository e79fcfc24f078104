// A WAV recording longer than 4 GiB of samples (27 hours of sound). A RIFF header's 32-bit
// sizes cannot state it, so the file turns RF64 once it outgrows them and reads back at its
// full length, after every header update as well as at the end. It writes 4 GiB to the disk
// in big blocks of silence, which takes several seconds: a test of its own, labelled slow.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <stdlib.h>
#include <sys/statvfs.h>

#include "../WavHeader.h"
#include "render/AudioFileWriter.h"

using namespace ks;
namespace fs = std::filesystem;

namespace {

constexpr std::int64_t kRate = AudioFileWriter::kRate;
constexpr std::int64_t kRiffLimitFrames = (std::int64_t{1} << 32) / 2;  // 16-bit mono samples
constexpr int kMarker = 1000;

std::int16_t markerSample(int i, int sign) { return static_cast<std::int16_t>(sign * (7 + 31 * i % 20000)); }

struct Header {
    std::string magic;  // the first four bytes
    std::int64_t frames = -1;
};

// What a player would find in the file as it stands (the writer may still hold it open).
Header headerOf(const std::string& path) {
    Header h;
    h.magic.resize(4);
    std::ifstream(path, std::ios::binary).read(h.magic.data(), 4);
    SF_INFO info{};
    if (SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info)) {
        h.frames = info.frames;
        sf_close(f);
    }
    return h;
}

std::vector<std::int16_t> readAt(const std::string& path, std::int64_t frame, int count) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) return {};
    std::vector<std::int16_t> samples(static_cast<std::size_t>(count));
    if (sf_seek(f, frame, SEEK_SET) != frame || sf_read_short(f, samples.data(), count) != count) samples.clear();
    sf_close(f);
    return samples;
}

std::vector<std::int16_t> marker(int sign) {
    std::vector<std::int16_t> m(kMarker);
    for (int i = 0; i < kMarker; ++i) m[static_cast<std::size_t>(i)] = markerSample(i, sign);
    return m;
}

}  // namespace

TEST(LargeRecording, PastFourGibibytesAWavFileTurnsRf64AndKeepsItsFullLength) {
    const fs::path tmp = fs::temp_directory_path();
    struct statvfs disk {};
    ASSERT_EQ(::statvfs(tmp.c_str(), &disk), 0);
    const double freeGiB = static_cast<double>(disk.f_bavail) * disk.f_frsize / (1 << 30);
    if (freeGiB < 6) GTEST_SKIP() << "the test writes 4 GiB and " << tmp << " has " << freeGiB << " GiB free";
    std::string pattern = (tmp / "ks-large-XXXXXX").string();
    const fs::path dir = ::mkdtemp(pattern.data());
    const std::string path = (dir / "long.wav").string();
    const auto started = std::chrono::steady_clock::now();

    std::string error;
    auto writer = AudioFileWriter::createInPlace(path, error);
    ASSERT_TRUE(writer) << error;
    const std::int64_t total = kRiffLimitFrames + 3 * kRate;
    // Header checks at 1 s (far under 4 GiB) and 1 s past the RIFF limit, then at the end.
    const std::int64_t checkpoints[] = {kRate, kRiffLimitFrames + kRate, total};
    const char* magicAt[] = {"RIFF", "RF64", "RF64"};
    std::vector<std::int16_t> block(std::size_t{1} << 22, 0);
    std::int64_t done = 0;
    for (int c = 0; c < 3; ++c) {
        while (done < checkpoints[c]) {
            const auto n = static_cast<int>(std::min<std::int64_t>(static_cast<std::int64_t>(block.size()), checkpoints[c] - done));
            std::fill(block.begin(), block.begin() + n, 0);
            const auto head = marker(1), tail = marker(-1);
            if (done == 0) std::copy(head.begin(), head.end(), block.begin());
            if (done + n == total) std::copy(tail.begin(), tail.end(), block.begin() + n - kMarker);
            ASSERT_TRUE(writer->write(block.data(), static_cast<std::size_t>(n), error)) << error << " at frame " << done;
            done += n;
        }
        if (done == total) {
            ASSERT_TRUE(writer->commit(error)) << error;
        } else {
            ASSERT_TRUE(writer->updateHeader(error)) << error;  // what a crash here would leave
        }
        const Header h = headerOf(path);
        EXPECT_EQ(h.magic, magicAt[c]) << "after " << done << " frames";
        EXPECT_EQ(h.frames, done) << "libsndfile's length after " << done << " frames";
        EXPECT_EQ(ks::test::framesStatedInWavHeader(path), done) << "the header's length after " << done << " frames";
    }
    EXPECT_EQ(readAt(path, 0, kMarker), marker(1)) << "the start of the recording";
    EXPECT_EQ(readAt(path, total - kMarker, kMarker), marker(-1)) << "the end of the recording";
    EXPECT_GT(fs::file_size(path), std::uintmax_t{1} << 32);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("a WAV recording of %.1f h (%.2f GiB) written and read back in %.1f s\n",
                static_cast<double>(total) / kRate / 3600, static_cast<double>(fs::file_size(path)) / (1 << 30), seconds);
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}

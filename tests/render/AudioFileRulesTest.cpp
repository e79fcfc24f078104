// Audio files follow the rules a document's save follows: the umask, an existing file's mode,
// symbolic links written through, a read-only file refused, names kept byte for byte.
#include <gtest/gtest.h>
#include <sndfile.h>

#include "../files/FileTestSupport.h"
#include "SmallDisk.h"
#include "render/AudioFileWriter.h"
#include "render/RenderCommand.h"
#include "render/RenderToFile.h"

using namespace ks;
using namespace ks::test;

namespace {

// 441 samples, the first ten nonzero and the rest zero; the tests expect to read back one frame
// per sample.
const std::int16_t kSamples[441] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

// Stops at the first failing step; only a commit that succeeds counts as written, and error holds
// the reason otherwise.
bool writeAudio(const std::string& path, std::string& error) {
    auto w = AudioFileWriter::create(path, error);
    return w && w->write(kSamples, std::size(kSamples), error) && w->commit(error);
}

// -1 tells a file libsndfile cannot open apart from one with zero frames.
long long framesIn(const std::string& path) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) return -1;
    sf_close(f);
    return info.frames;
}

}  // namespace

// A new file's mode is expected to follow the umask: 077 gives 0600 and 022 gives 0644. A file
// that already exists keeps its mode whatever the umask; existing -1 means no file beforehand.
TEST(AudioFileRules, NewFilesTakeTheUmaskAndOldFilesKeepTheirMode) {
    struct Case { const char* name; mode_t umask; int existing; mode_t expected; };
    const Case cases[] = {
        {"new.wav", 077, -1, 0600}, {"new.flac", 022, -1, 0644}, {"private.wav", 022, 0600, 0600},
        {"shared.flac", 077, 0664, 0664},
    };
    for (const Case& c : cases) {
        Folder dir;
        const std::string path = dir.file(c.name);
        if (c.existing >= 0) putFile(path, "an older take", static_cast<mode_t>(c.existing));
        // umask is process-wide, so it is restored before any assertion can end the test early.
        const mode_t saved = ::umask(c.umask);
        std::string error;
        const bool ok = writeAudio(path, error);
        ::umask(saved);
        ASSERT_TRUE(ok) << c.name << ": " << error;
        EXPECT_EQ(modeOf(path), c.expected) << c.name;
        EXPECT_EQ(framesIn(path), static_cast<long long>(std::size(kSamples))) << c.name;
    }
}

TEST(AudioFileRules, ALinkIsWrittenThroughAndStaysALink) {
    Folder dir;
    fs::create_directory(dir.path / "takes");
    putFile(dir.file("takes/real.wav"), "an older take", 0640);
    // The link's target is relative, resolved from the folder the link is in.
    fs::create_symlink("takes/real.wav", dir.path / "link.wav");
    std::string error;
    ASSERT_TRUE(writeAudio(dir.file("link.wav"), error)) << error;
    EXPECT_TRUE(fs::is_symlink(dir.path / "link.wav"));
    EXPECT_EQ(framesIn(dir.file("takes/real.wav")), static_cast<long long>(std::size(kSamples)));
    EXPECT_EQ(modeOf(dir.file("takes/real.wav")), 0640u);
    // The link stays a link, the real file gets the frames and keeps 0640, and neither folder
    // holds leftover files.
    EXPECT_TRUE(leftovers(dir.path).empty() && leftovers(dir.path / "takes").empty());

    // A render goes the same way.
    const RenderOutcome rendered = renderToFile(startUpValues(), RenderLength{0, 0.1}, dir.file("link.wav"));
    ASSERT_EQ(rendered.result, RenderOutcome::Result::Done) << rendered.error;
    EXPECT_TRUE(fs::is_symlink(dir.path / "link.wav"));
    EXPECT_EQ(framesIn(dir.file("takes/real.wav")), rendered.frames);
}

TEST(AudioFileRules, WhatSaveRefusesIsRefusedAndTheOldFileStands) {
    Folder dir;
    fs::create_directory(dir.path / "open");
    // The open folder is writable, but its file is 0444; the locked folder, 0555, cannot take new
    // files.
    fs::permissions(dir.path / "open", fs::perms(0777));
    putFile(dir.file("open/take.wav"), "an older take", 0444);
    fs::create_directory(dir.path / "locked");
    fs::permissions(dir.path / "locked", fs::perms(0555));
    struct Case { std::string path; const char* says; bool asUser; };
    const Case cases[] = {
        {dir.file("open/take.wav"), "cannot write the file: the file is read-only", true},
        {dir.file("locked/take.wav"), "cannot write into the folder: you do not have permission", true},
        {dir.file("missing/take.wav"), "cannot write into the folder: the folder does not exist", false},
        {dir.file("song-\xEF\xBF\xBD.wav"), "characters this system cannot write", false},
    };
    for (const Case& c : cases) {
        std::string error;
        // The two permission cases run through asOrdinaryUser, since a process running as root is
        // not stopped by these mode bits.
        const bool ok = c.asUser ? asOrdinaryUser([&](std::string& e) { return writeAudio(c.path, e); }, error)
                                 : writeAudio(c.path, error);
        EXPECT_FALSE(ok) << c.path;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.path << ": " << error;
    }
    // After every refusal, the read-only file keeps its old contents and no temporary file is left
    // beside it.
    EXPECT_EQ(contentsOf(dir.file("open/take.wav")), "an older take");
    EXPECT_TRUE(leftovers(dir.path / "open").empty());
    EXPECT_FALSE(fs::exists(dir.file("song-\xEF\xBF\xBD.wav")));
}

TEST(AudioFileRules, AnExportOntoAFullDiskSaysSoAndTheOldFileStands) {
    Folder dir;
    SmallDisk disk(dir.path);
    const std::string path = (disk.path() / "pattern.wav").string();
    putFile(path, "an older take");
    if (disk.mounted()) fillDisk(disk.path());
    // Without a tmpfs, the size limit stops the render past 64 KiB (1.5 s of sound).
    const RenderOutcome outcome = renderToFile(startUpValues(), RenderLength{0, 5.0}, path);
    EXPECT_EQ(outcome.result, RenderOutcome::Result::Failed);
    // Which message is expected depends on whether the small disk could be mounted.
    const char* says = disk.mounted() ? "the disk is full" : "too large";
    EXPECT_NE(outcome.error.find(says), std::string::npos) << outcome.error;
    EXPECT_EQ(contentsOf(path), "an older take");
    EXPECT_TRUE(leftovers(disk.path()).empty());
}

TEST(AudioFileRules, ANameThatIsNotTextIsKeptByteForByte) {
    Folder dir;
    // The name is compared byte for byte, as the directory listing returns it.
    const std::string name = "take-\xff\xfe.wav";
    std::string error;
    ASSERT_TRUE(writeAudio(dir.file(name), error)) << error;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path)) names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{name});
}

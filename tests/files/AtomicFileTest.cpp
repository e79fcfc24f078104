// Writing a file whole or not at all: every failure leaves the old file as it was and says why
// in words, and a write follows the rules a plain write would (umask, mode, links, permissions).
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>

#include "../render/SmallDisk.h"
#include "FileTestSupport.h"
#include "files/AtomicFile.h"
#include "files/FileError.h"

using namespace ks;
using namespace ks::test;

namespace {

// 13000 'o' bytes; every failing case checks that these bytes are still there, unchanged.
const std::string kOld(13000, 'o');  // a saved song's size

// On failure writeFileAtomically leaves its message in `error`, which the tests search for words.
bool write(const std::string& path, const std::string& bytes, std::string& error) {
    return writeFileAtomically(path, bytes.data(), bytes.size(), error);
}

}  // namespace

// A large write, then a shorter one, then an empty one: the file must end up exactly the new
// bytes, with no tail of 'x' left from the earlier write, and no temporary may remain in the
// folder.
TEST(AtomicFile, WritesNewAndReplacesOldFilesWhole) {
    Folder dir;
    const std::string path = dir.file("tune.ksynth");
    std::string error;
    ASSERT_TRUE(write(path, std::string(100000, 'x'), error)) << error;
    ASSERT_TRUE(write(path, "short", error)) << error;
    EXPECT_EQ(contentsOf(path), "short");
    ASSERT_TRUE(write(path, "", error)) << error;
    EXPECT_EQ(contentsOf(path), "");
    EXPECT_TRUE(leftovers(dir.path).empty());
}

// `says` is a substring that must appear in the error; `asOrdinaryUser` runs the write through the
// asOrdinaryUser helper, for cases that depend on permissions.
struct FailureCase {
    const char* what;
    // Prepares the place and returns the path to write; keeps the old file there if any.
    std::function<std::string(Folder&)> place;
    const char* says;
    bool asOrdinaryUser = false;
};

TEST(AtomicFile, FailuresLeaveTheOldFileWholeAndSayWhy) {
    const FailureCase cases[] = {
        {"no such folder", [](Folder& d) { return d.file("missing/tune.ksynth"); }, "The folder does not exist"},
        {"a file where a folder should be",
         [](Folder& d) {
             putFile(d.file("plain"), "x");
             return d.file("plain/tune.ksynth");
         },
         "not a folder"},
        {"a folder at the name",
         [](Folder& d) {
             // A directory stands at the very name to be written.
             fs::create_directory(d.file("tune.ksynth"));
             return d.file("tune.ksynth");
         },
         "There is a folder of that name"},
        {"a pipe at the name",
         [](Folder& d) {
             ::mkfifo(d.file("tune.ksynth").c_str(), 0644);
             return d.file("tune.ksynth");
         },
         "not a plain file"},
        {"a name too long", [](Folder& d) { return d.file(std::string(300, 'n') + ".ksynth"); },
         "The file name is too long"},
        {"links in a loop",
         [](Folder& d) {
             // Two links that point at each other, so the name never resolves to a file.
             fs::create_symlink("b.ksynth", d.file("a.ksynth"));
             fs::create_symlink("a.ksynth", d.file("b.ksynth"));
             return d.file("a.ksynth");
         },
         "too many symbolic links"},
        {"a folder that may not be written",
         [](Folder& d) {
             fs::create_directory(d.file("locked"));
             putFile(d.file("locked/tune.ksynth"), kOld, 0666);
             // The folder loses its write permission after the file is put there, so nothing new
             // can be made beside the file even though the file itself is 0666.
             fs::permissions(d.file("locked"), fs::perms(0555));
             return d.file("locked/tune.ksynth");
         },
         "You do not have permission to write here", true},
        {"a read-only file in a folder that may be written",
         [](Folder& d) {
             fs::create_directory(d.file("open"));
             // The folder may be written, but the file is 0444; the expected message says the file
             // is read-only, so the write must refuse it as a plain write would.
             fs::permissions(d.file("open"), fs::perms(0777));
             putFile(d.file("open/tune.ksynth"), kOld, 0444);
             return d.file("open/tune.ksynth");
         },
         "The file is read-only", true},
    };
    for (const FailureCase& c : cases) {
        Folder dir;
        const std::string path = c.place(dir);
        std::error_code noFile;
        // Taken before the write; the error_code keeps a missing path or a broken place from
        // throwing, so such cases only report false.
        const bool hadOld = fs::is_regular_file(path, noFile);
        std::string error;
        const bool ok = c.asOrdinaryUser ? asOrdinaryUser([&](std::string& e) { return write(path, "new", e); }, error)
                                         : write(path, "new", error);
        EXPECT_FALSE(ok) << c.what;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
        if (hadOld) {
            EXPECT_EQ(contentsOf(path), kOld) << c.what;
        }
        const fs::path folder = fs::path(path).parent_path();
        // The cases with no folder, or a plain file in the folder's place, have no folder to
        // search for leftovers.
        if (fs::is_directory(folder, noFile)) {
            EXPECT_TRUE(leftovers(folder).empty()) << c.what;
        }
    }
}

TEST(AtomicFile, AFullDiskFailsEveryWriteAndKeepsTheOldFile) {
    Folder dir;
    // mounted() is false where the mount is refused; the cases below change with it.
    SmallDisk disk(dir.path);
    const std::string path = (disk.path() / "song.ksynth").string();
    std::string error;
    ASSERT_TRUE(write(path, kOld, error)) << error;
    // The disk is filled only after the old file is written, so the old file is there to keep.
    if (disk.mounted()) fillDisk(disk.path());
    // Sizes on both sides of what a buffered writer keeps before its first write.
    struct Case { std::size_t bytes; const char* says; };
    // On a mounted disk, 100, 16384 and 40000 bytes fall on both sides of the writer's buffer, and
    // each must report a full disk. Without the mount, sizes above SmallDisk::kBytes must be
    // reported as too large.
    const std::vector<Case> cases = disk.mounted()
        ? std::vector<Case>{{100, "The disk is full"}, {16384, "The disk is full"}, {40000, "The disk is full"}}
        : std::vector<Case>{{SmallDisk::kBytes + 1, "too large"}, {3 * SmallDisk::kBytes, "too large"}};
    for (const Case& c : cases) {
        EXPECT_FALSE(write(path, std::string(c.bytes, 'n'), error)) << c.bytes;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.bytes << ": " << error;
        EXPECT_EQ(contentsOf(path), kOld) << c.bytes;
        EXPECT_TRUE(leftovers(disk.path()).empty()) << c.bytes;
    }
}

TEST(AtomicFile, ADiskMountedReadOnlyIsToldAndKeepsTheOldFile) {
    Folder dir;
    SmallDisk disk(dir.path);
    if (!disk.mounted()) GTEST_SKIP() << "needs a tmpfs to mount read-only (mount refused here)";
    const std::string path = (disk.path() / "song.ksynth").string();
    std::string error;
    ASSERT_TRUE(write(path, kOld, error)) << error;
    // Remounts the same tmpfs read-only after the old file is written, so the next write meets a
    // read-only disk rather than a missing file.
    ASSERT_EQ(::mount(nullptr, disk.path().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0) << std::strerror(errno);
    EXPECT_FALSE(write(path, "new", error));
    EXPECT_EQ(error, "The disk is read-only");
    EXPECT_EQ(contentsOf(path), kOld);
}

TEST(AtomicFile, NewFilesTakeTheUmaskAndExistingFilesKeepTheirMode) {
    struct Case { mode_t umask; int existing; mode_t expected; };
    // An existing of -1 means there is no file beforehand. A new file gets 0666 less the umask
    // (022 gives 0644), and an existing file keeps its own mode whatever the umask (077 leaves
    // 0664 as 0664).
    const Case cases[] = {
        {022, -1, 0644}, {077, -1, 0600}, {002, -1, 0664}, {022, 0600, 0600}, {077, 0664, 0664}, {0, 0640, 0640},
    };
    for (const Case& c : cases) {
        Folder dir;
        const std::string path = dir.file("take.wav");
        if (c.existing >= 0) putFile(path, kOld, static_cast<mode_t>(c.existing));
        // The umask is put back before any assertion, so a failing case cannot leave a changed
        // umask for later cases and tests.
        const mode_t saved = ::umask(c.umask);
        std::string error;
        const bool ok = write(path, "new", error);
        ::umask(saved);
        ASSERT_TRUE(ok) << error;
        EXPECT_EQ(modeOf(path), c.expected) << "umask " << std::oct << c.umask << ", existing " << c.existing;
    }
}

TEST(AtomicFile, ASaveByRootKeepsTheFilesOwner) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
    Folder dir;
    const std::string path = dir.file("theirs.ksynth");
    putFile(path, kOld, 0600);
    // The file is given to another user and group before root writes it; the write must keep the
    // owner, the group and the mode 0600.
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    std::string error;
    ASSERT_TRUE(write(path, "new", error)) << error;
    struct stat st{};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(contentsOf(path), "new");
}

TEST(AtomicFile, WritesGoThroughSymbolicLinksToTheirTargets) {
    Folder dir;
    SmallDisk disk(dir.path);
    fs::create_directory(dir.path / "real");
    putFile(dir.file("real/target.ksynth"), kOld);
    putFile((disk.path() / "away.ksynth").string(), kOld);
    struct Case { const char* link; std::string pointsTo; std::string target; };
    std::vector<Case> cases = {
        {"relative.ksynth", "real/target.ksynth", dir.file("real/target.ksynth")},
        {"absolute.ksynth", dir.file("real/target.ksynth"), dir.file("real/target.ksynth")},
        {"chain.ksynth", "relative.ksynth", dir.file("real/target.ksynth")},
        {"dangling.ksynth", "real/new.ksynth", dir.file("real/new.ksynth")},
    };
    // A target on another disk: the temporary file must sit beside it for the rename.
    if (disk.mounted()) cases.push_back({"other-disk.ksynth", (disk.path() / "away.ksynth").string(), (disk.path() / "away.ksynth").string()});
    // Every link is made before any write, so the chain link's target, relative.ksynth, already
    // exists when it is followed.
    for (const Case& c : cases) fs::create_symlink(c.pointsTo, dir.path / c.link);
    int n = 0;
    for (const Case& c : cases) {
        // Three links share one target, so each write carries different bytes; otherwise a write
        // landing on the target could not be told from the one before it.
        const std::string bytes = "written through " + std::to_string(++n);
        std::string error;
        ASSERT_TRUE(write(dir.file(c.link), bytes, error)) << c.link << ": " << error;
        // The link itself must stay a link with its old text, not be replaced by a regular file.
        EXPECT_TRUE(fs::is_symlink(dir.path / c.link)) << c.link;
        EXPECT_EQ(fs::read_symlink(dir.path / c.link), c.pointsTo) << c.link;
        EXPECT_EQ(contentsOf(c.target), bytes) << c.link;
        // A temporary could be left in the link's folder or in the target's folder, so both are
        // searched.
        EXPECT_TRUE(leftovers(dir.path).empty() && leftovers(fs::path(c.target).parent_path()).empty()) << c.link;
    }
}

TEST(AtomicFile, NamesThatAreNotTextAreWrittenByteForByte) {
    Folder dir;
    const std::string name = "song-\xff\xfe\x80-\xc3\x28.ksynth";  // not UTF-8
    std::string error;
    ASSERT_TRUE(write(dir.file(name), "bytes", error)) << error;
    std::vector<std::string> names;
    // On POSIX, filename().string() gives back the raw bytes, so the comparison is byte for byte.
    for (const auto& entry : fs::directory_iterator(dir.path)) names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{name});
    EXPECT_EQ(contentsOf(dir.file(name)), "bytes");

    // A name whose bytes were lost on the way in names another file: it is told apart.
    EXPECT_TRUE(nameLostBytes("/home/a/song-\xEF\xBF\xBD.ksynth"));
    EXPECT_FALSE(nameLostBytes(dir.file(name)));
    EXPECT_FALSE(nameLostBytes("/home/a/L\xC3\xA4rm \xE2\x99\xAA.ksynth"));
}

TEST(AtomicFile, CancelledOrFailedWritesRemoveTheirTemporaryAndKeepTheOldFile) {
    Folder dir;
    const std::string path = dir.file("take.wav");
    putFile(path, kOld, 0640);
    {
        AtomicFile file;
        ASSERT_TRUE(file.open(path)) << file.error();
        // The temporary sits in the target's folder and already has the old file's mode 0640
        // before any commit.
        EXPECT_EQ(fs::path(file.temporary()).parent_path(), dir.path);
        EXPECT_EQ(modeOf(file.temporary()), 0640u) << "the mode is the old file's from the start";
        ASSERT_TRUE(file.write("half", 4));
        EXPECT_EQ(contentsOf(path), kOld) << "the old file stands until the commit";
        file.cancel();
        // Once cancelled, the file cannot be committed.
        EXPECT_FALSE(file.commit());
    }
    {
        AtomicFile file;
        ASSERT_TRUE(file.open(path));
        ASSERT_TRUE(file.write("half", 4));
    }  // destroyed before commit
    {
        // A writer that writes through the descriptor itself reports its failure.
        AtomicFile file;
        ASSERT_TRUE(file.open(path));
        // fail() records a failure from outside: it closes the file, and every write and commit
        // after it fails, while error() still tells that first failure.
        file.fail(ENOSPC);
        EXPECT_FALSE(file.isOpen());
        EXPECT_FALSE(file.write("more", 4));
        EXPECT_FALSE(file.commit());
        EXPECT_EQ(file.error(), "The disk is full") << "the first failure is the one told";
        EXPECT_EQ(file.errorNumber(), ENOSPC);
    }
    // After all three scopes (cancelled, destroyed without commit, failed), the old file is
    // unchanged and no temporary remains.
    EXPECT_EQ(contentsOf(path), kOld);
    EXPECT_TRUE(leftovers(dir.path).empty());
}

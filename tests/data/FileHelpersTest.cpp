/*
 * Checks helper functions that parse a resolution, XOR the head of a file, manage a private
 * temporary folder and answer small queries about files and bytes. The file tests write input with
 * WriteBytes into a TTempFolder, call a helper and compare what ReadBytes or stat finds on disk.
 * The temporary folder tests also touch the folder that GetTemporaryFolder gives the running
 * process, so that one is state outside their own TTempFolder.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "FilesTestUtil.h"
#include "data/FileHelpers.h"
#include "data/MemoryBuffer.h"

TEST(FileHelpers, ParseResolutionTakesDigitsXDigitsOnly)
{
    // Digits are read as decimal even after a leading zero, so 1920x01080 gives 1080. A sign, a
    // blank, a capital X or a number too big for an int, such as 99999999999, fails the whole
    // text.
    struct Case {
        const char* text;
        bool ok;
        int width;
        int height;
    } cases[] = {
        {"1024x768", true, 1024, 768},
        {"0x0", true, 0, 0},
        {"1920x01080", true, 1920, 1080},
        {"1024X768", false, 0, 0},
        {"x768", false, 0, 0},
        {"1024x", false, 0, 0},
        {"1024x768 ", false, 0, 0},
        {" 1024x768", false, 0, 0},
        {"10x24x768", false, 0, 0},
        {"-1x5", false, 0, 0},
        {"99999999999x5", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const Case& c : cases) {
        // No case yields -7, so a failed parse that wrote to its outputs, even a 0, would show up.
        int width = -7, height = -7;
        EXPECT_EQ(ParseResolution(c.text, width, height), c.ok) << c.text;
        EXPECT_EQ(width, c.ok ? c.width : -7) << c.text;
        EXPECT_EQ(height, c.ok ? c.height : -7) << c.text;
    }
}

TEST(FileHelpers, ScrambleFileHeaderTogglesTheFirst300Bytes)
{
    TTempFolder dir;
    WriteBytes(dir / "empty.qv000", {});
    // An empty file has no byte to toggle; that is reported as failure and the file stays empty.
    EXPECT_FALSE(ScrambleFileHeader(dir / "empty.qv000", "VIDEOKEY"));
    EXPECT_TRUE(ReadBytes(dir / "empty.qv000").empty());

    TBytes small = PatternBytes(100, 2);
    WriteBytes(dir / "small.qv000", small);
    ASSERT_TRUE(ScrambleFileHeader(dir / "small.qv000", "VIDEOKEY"));
    // With 100 bytes the file ends before the 300 byte limit, so the expected content is the XOR
    // over the whole file.
    TBytes expected = small;
    XorWithPasswordKey(expected.data(), expected.size(), "VIDEOKEY");
    EXPECT_EQ(ReadBytes(dir / "small.qv000"), expected);

    TBytes large = PatternBytes(5000, 3);
    WriteBytes(dir / "Large.QV001", large);
    ASSERT_TRUE(ScrambleFileHeader(dir / "large.qv001", "VIDEOKEY")) << "found without regard to case";
    TBytes scrambled = ReadBytes(dir / "Large.QV001");
    EXPECT_NE(TBytes(scrambled.begin(), scrambled.begin() + 300), TBytes(large.begin(), large.begin() + 300));
    EXPECT_EQ(TBytes(scrambled.begin() + 300, scrambled.end()), TBytes(large.begin() + 300, large.end()));
    // XOR with the same key undoes itself, so a second pass brings back the original bytes.
    ASSERT_TRUE(ScrambleFileHeader(dir / "Large.QV001", "VIDEOKEY"));
    EXPECT_EQ(ReadBytes(dir / "Large.QV001"), large);
    EXPECT_FALSE(ScrambleFileHeader(dir / "missing.qv002", "VIDEOKEY"));
}

TEST(FileHelpers, TemporaryFilesArePrivateAndRemovedOnRequest)
{
    std::string folder = GetTemporaryFolder();
    ASSERT_FALSE(folder.empty());
    struct stat st {};
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    // The mask drops the file type bits that stat puts in the same field.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_NE(folder, "/tmp");

    TFileName picture = CreateTemporaryFileName("qtp_savepic3", "png");
    EXPECT_EQ(picture.GetFullPath(), folder + "/qtp_savepic3.png");
    // The call creates the file and does not merely make up a name, so stat finds it before
    // anything is written.
    ASSERT_EQ(stat(picture.GetFullPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Folder parts of a name stay inside the private folder.
    TFileName escaped = CreateTemporaryFileName("../../etc/passwd", "");
    EXPECT_EQ(escaped.GetPath(), folder);
    TFileName dots = CreateTemporaryFileName("..", "");
    EXPECT_EQ(dots.GetPath(), folder);

    // The same name again is a fresh file.
    WriteBytes(picture.GetFullPath(), {1, 2, 3});
    TFileName again = CreateTemporaryFileName("qtp_savepic3", "png");
    EXPECT_EQ(again, picture);
    EXPECT_TRUE(ReadBytes(again.GetFullPath()).empty());

    RemoveTemporaryFiles();
    EXPECT_FALSE(picture.FileExists());
    EXPECT_FALSE(escaped.FileExists());
    EXPECT_TRUE(TFileName(folder + "/").DirExists());
}

// A temporary folder of the user that no process holds was left by a killed player;
// anything else in the parent folder is not the player's to remove.
TEST(FileHelpers, StaleTemporaryFoldersAreTheUsersUnheldOnes)
{
    TTempFolder parent;
    const std::string base = parent.Path().substr(0, parent.Path().size() - 1);
    // The nested file makes each folder non-empty, so removing it takes a recursive delete.
    auto make = [&](const std::string& name) {
        std::filesystem::create_directories(base + "/" + name + "/inner");
        WriteBytes(base + "/" + name + "/inner/file", {1});
    };
    // Only the first two qualify: the prefix is followed by exactly six letters or digits, as in
    // Stale1. The others have five or eight characters, a dot, another prefix or a lock.
    make("qzplayer-Stale1");
    make("qzplayer-Stale2");
    make("qzplayer-Held99");
    make("qzplayer-short");
    make("qzplayer-long1234");
    make("qzplayer-dot.12");
    make("other-Stale3");
    WriteBytes(base + "/qzplayer-File12", {1});
    // Following this link would delete the content of other-Stale3, which is checked further down.
    std::filesystem::create_directory_symlink(base + "/other-Stale3", base + "/qzplayer-Link12");
    // An flock belongs to the open file description, so a second open of the folder conflicts with
    // this lock even within one process. The descriptor must stay open until the removal has run.
    int held = open((base + "/qzplayer-Held99").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);

    // Another user's folders stay.
    EXPECT_EQ(RemoveStaleTemporaryFolders(base, getuid() + 1), 0);
    EXPECT_EQ(RemoveStaleTemporaryFolders(base, getuid()), 2);
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(base))
        left.push_back(entry.path().filename().string());
    // A directory iterator gives names in no fixed order.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string> {"other-Stale3", "qzplayer-File12", "qzplayer-Held99", "qzplayer-Link12",
                        "qzplayer-dot.12", "qzplayer-long1234", "qzplayer-short"}));
    EXPECT_TRUE(std::filesystem::exists(base + "/other-Stale3/inner/file"));
    close(held);
    EXPECT_EQ(RemoveStaleTemporaryFolders(base + "/missing", getuid()), 0);

    // This process's own folder is held while it runs.
    std::string own = GetTemporaryFolder();
    ASSERT_FALSE(own.empty());
    const std::string ownParent = own.substr(0, own.rfind('/'));
    // The count is not compared, since the real parent folder may hold leftovers of other runs.
    RemoveStaleTemporaryFolders(ownParent, getuid());
    EXPECT_TRUE(TFileName(own + "/").DirExists());
}

TEST(FileHelpers, SmallQueries)
{
    TTempFolder dir;
    WriteBytes(dir / "a.bin", {1});
    auto time = GetFileModificationTime(dir / "a.bin");
    ASSERT_TRUE(time.has_value());
    // The time differs from run to run, so only a lower bound is checked. A missing file gives an
    // empty optional, not a zero time.
    EXPECT_GT(*time, 1500000000);
    EXPECT_FALSE(GetFileModificationTime(dir / "missing.bin").has_value());

    const uint8_t bytes[4] = {0x12, 0x34, 0x56, 0x78};
    // The first byte becomes the highest one, whatever the byte order of the machine.
    EXPECT_EQ(ReadU32BE(bytes), 0x12345678u);
}

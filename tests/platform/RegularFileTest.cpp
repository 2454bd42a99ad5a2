#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/RegularFile.h"
#include "support/NotRegularFile.h"
#include "support/TempFolder.h"

namespace {

// A regular file opens at once, its length known, its descriptor blocking and closed
// on exec, whatever the open needed to never wait.
TEST(RegularFile, ARegularFileOpensBlockingWithItsLength)
{
    TTempFolder folder;
    folder.Write("game.qul", std::string(1000, 'x'));
    folder.Write("empty.qul", "");
    for (bool forWriting : {false, true}) {
        TRegularFile file = OpenRegularFile(folder / "game.qul", forWriting);
        ASSERT_GE(file.fd, 0) << file.failure;
        EXPECT_EQ(file.size, 1000);
        EXPECT_TRUE(file.failure.empty());
        const int status = fcntl(file.fd, F_GETFL);
        EXPECT_EQ(status & O_NONBLOCK, 0);
        EXPECT_EQ(status & O_ACCMODE, forWriting ? O_RDWR : O_RDONLY);
        EXPECT_NE(fcntl(file.fd, F_GETFD) & FD_CLOEXEC, 0);
        close(file.fd);
    }
    TRegularFile empty = OpenRegularFile(folder / "empty.qul");
    ASSERT_GE(empty.fd, 0);
    EXPECT_EQ(empty.size, 0);
    close(empty.fd);
}

TEST(RegularFile, AnythingElseIsRefusedWithTheReason)
{
    TTempFolder folder;
    ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0600), 0);
    folder.Write("folder/inside", "x");
    folder.Write("file", "x");
    struct TCase {
        std::string path;
        bool forWriting;
        const char* failure;
        bool missing;
    } cases[] = {
        // Neither open waits: there is no writer, and for writing no reader.
        {folder / "fifo", false, "is not a regular file (it is a FIFO)", false},
        {folder / "fifo", true, "is not a regular file (it is a FIFO)", false},
        {folder / "folder", false, "is a folder", false},
        {folder / "folder", true, "is a folder", false},
        {"/dev/null", false, "is not a regular file (it is a character device)", false},
        {folder / "missing", false, "does not exist", true},
        // A file named as a folder on the way is not there either.
        {folder / "file/inside", false, "does not exist", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.path + (c.forWriting ? " for writing" : ""));
        TRegularFile file = OpenRegularFile(c.path, c.forWriting);
        EXPECT_EQ(file.fd, -1);
        EXPECT_EQ(file.failure, c.failure);
        EXPECT_EQ(file.missing, c.missing);
        EXPECT_EQ(OpenFailureSentence(file.failure), std::string("It ") + c.failure + ".");
    }
    EXPECT_EQ(OpenFailureSentence(""), "");
}

TEST(RegularFile, AFileThatMayNotBeReadIsRefusedAsSuch)
{
    TTempFolder folder;
    TNotRegularFile unreadable(eNamedUnreadable, folder / "secret.ogg");
    if (!unreadable.SkipReason().empty())
        GTEST_SKIP() << unreadable.SkipReason();
    TRegularFile file = OpenRegularFile(folder / "secret.ogg");
    EXPECT_EQ(file.fd, -1);
    EXPECT_EQ(file.failure, "cannot be opened: permission denied");
    EXPECT_FALSE(file.missing);
}

// A span read or written at an offset comes whole, shorter only at the file's end; a
// failure before any byte is told apart from an empty read at the end.
TEST(RegularFile, SpansAtAnOffsetComeWholeUpToTheEnd)
{
    TTempFolder folder;
    folder.Write("game.qul", "0123456789");
    TRegularFile file = OpenRegularFile(folder / "game.qul", true);
    ASSERT_GE(file.fd, 0) << file.failure;
    char buffer[16] = {};
    EXPECT_EQ(ReadFullyAt(file.fd, buffer, 4, 3), 4);
    EXPECT_EQ(std::string(buffer, 4), "3456");
    EXPECT_EQ(ReadFullyAt(file.fd, buffer, sizeof buffer, 6), 4);
    EXPECT_EQ(std::string(buffer, 4), "6789");
    EXPECT_EQ(ReadFullyAt(file.fd, buffer, 4, 10), 0);
    EXPECT_EQ(WriteFullyAt(file.fd, "ab", 2, 8), 2);
    EXPECT_EQ(ReadFullyAt(file.fd, buffer, sizeof buffer, 0), 10);
    EXPECT_EQ(std::string(buffer, 10), "01234567ab");
    close(file.fd);
    EXPECT_EQ(ReadFullyAt(file.fd, buffer, 4, 0), -1);
    EXPECT_EQ(WriteFullyAt(file.fd, "ab", 2, 0), -1);
}

} // namespace

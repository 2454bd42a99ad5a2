#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>
#include <fstream>
#include <sstream>

#include "platform/Log.h"
#include "support/TempFolder.h"

TEST(Log, LevelThresholdAppliesToTheFileButSinksSeeEveryLine)
{
    std::string path = ::testing::TempDir() + "qz_log_test.log";
    int oldLevel = GetLogLevel();
    SetLogToStderr(false);
    ASSERT_TRUE(OpenLogFile(path));
    SetLogLevel(eLogWarning);
    TLogCapture capture;
    LogError("error %d", 1);
    LogWarning("warning %s", "two");
    LogInfo("info %d", 3);
    CloseLogFile();
    SetLogToStderr(true);
    SetLogLevel(oldLevel);

    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("Error: error 1"), std::string::npos);
    EXPECT_NE(text.str().find("Warning: warning two"), std::string::npos);
    EXPECT_EQ(text.str().find("info 3"), std::string::npos);
    EXPECT_TRUE(capture.Contains("info 3"));
    EXPECT_EQ(capture.Count(eLogError), 1);
    std::remove(path.c_str());
}

TEST(Log, TextIsNeverAFormat)
{
    TLogCapture capture;
    LogText(eLogError, "100% %s %n");
    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_EQ(capture.Lines()[0].text, "100% %s %n");
}

namespace {

// Quiet on the terminal at the warning threshold while it lives; the log file that
// was open before is closed, so earlier lines of the process are out of the way.
class TQuietLog {
public:
    TQuietLog()
    {
        SetLogToStderr(false);
        SetLogLevel(eLogWarning);
        OpenLogFile(m_Folder / "earlier.log");
        CloseLogFile();
    }
    ~TQuietLog()
    {
        CloseLogFile();
        SetLogToStderr(true);
        SetLogLevel(m_OldLevel);
    }

private:
    TTempFolder m_Folder;
    int m_OldLevel = GetLogLevel();
};

} // namespace

TEST(Log, LinesWrittenBeforeTheFileOpensComeFirstInIt)
{
    TTempFolder folder;
    TQuietLog quiet;
    LogWarning("early %d", 1);
    LogInfo("below the threshold");
    LogError("early %d", 2);
    ASSERT_TRUE(OpenLogFile(folder / "messages.log"));
    LogWarning("late");
    CloseLogFile();
    // They are written once.
    ASSERT_TRUE(OpenLogFile(folder / "next.log"));
    CloseLogFile();

    std::string text = folder.Read("messages.log");
    size_t first = text.find("Warning: early 1\n");
    size_t second = text.find("Error: early 2\n");
    size_t late = text.find("Warning: late\n");
    EXPECT_EQ(first, 10u) << text; // right after the first line's time stamp
    EXPECT_LT(first, second);
    EXPECT_LT(second, late);
    EXPECT_EQ(text.find("below the threshold"), std::string::npos);
    EXPECT_EQ(folder.Read("next.log"), "");
}

TEST(Log, LinesKeptBeforeTheFileOpensAreCapped)
{
    TTempFolder folder;
    TQuietLog quiet;
    const std::string filler(100, 'x');
    for (int i = 0; i < 100000; ++i)
        LogWarning("line %d %s", i, filler.c_str());
    ASSERT_TRUE(OpenLogFile(folder / "messages.log"));
    LogWarning("late");
    CloseLogFile();

    std::string text = folder.Read("messages.log");
    EXPECT_LT(text.size(), 128u * 1024);
    EXPECT_NE(text.find("Warning: line 0 "), std::string::npos);
    EXPECT_EQ(text.find("Warning: line 99999 "), std::string::npos);
    EXPECT_NE(text.find(" lines logged before the log file opened were not kept."), std::string::npos);
    EXPECT_NE(text.find("Warning: late\n"), std::string::npos);
}

namespace {

// The descriptor flags of this process's open file of that path, or -1.
int DescriptorFlagsOf(const std::string& path)
{
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        if (std::filesystem::read_symlink(entry.path(), error) == path)
            return fcntl(std::stoi(entry.path().filename().string()), F_GETFD);
    }
    return -1;
}

} // namespace

TEST(Log, TheFileIsNeitherFollowedThroughALinkNorInheritedByChildren)
{
    TTempFolder folder;
    TQuietLog quiet;
    folder.Write("target", "keep");
    std::filesystem::create_symlink(folder / "target", folder / "messages.log");
    EXPECT_FALSE(OpenLogFile(folder / "messages.log"));
    EXPECT_EQ(folder.Read("target"), "keep");

    ASSERT_TRUE(OpenLogFile(folder / "real.log"));
    int flags = DescriptorFlagsOf(folder / "real.log");
    ASSERT_NE(flags, -1);
    EXPECT_TRUE(flags & FD_CLOEXEC);
}

TEST(Log, TheFirstFailedWriteIsReportedOnceOnStandardError)
{
    TQuietLog quiet;
    ASSERT_TRUE(OpenLogFile("/dev/full"));
    ::testing::internal::CaptureStderr();
    LogWarning("lost %d", 1);
    LogError("lost %d", 2);
    std::string err = ::testing::internal::GetCapturedStderr();
    const std::string report = "Could not write the log file '/dev/full': No space left on device";
    size_t at = err.find(report);
    EXPECT_NE(at, std::string::npos) << err;
    EXPECT_EQ(err.find(report, at + 1), std::string::npos) << err;
    EXPECT_EQ(err.find("lost"), std::string::npos) << err;

    // A newly opened file reports its own first failure.
    ASSERT_TRUE(OpenLogFile("/dev/full"));
    ::testing::internal::CaptureStderr();
    LogWarning("lost %d", 3);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find(report), std::string::npos);
}

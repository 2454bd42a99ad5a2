/*
 * Checks the log from the outside, through the files it writes, TLogCapture and standard error.
 * The level threshold applies to the file, while a capture gets lines regardless; lines logged
 * before a file is open are kept, up to a cap, and written when one opens. Repeats of a recent
 * message are counted instead of written, and the counts go out after a second, before a new
 * message or on closing. The log is state of the whole process, so TQuietLog, also used inside
 * TRepeatLog, silences it and on leaving closes the file and restores the level.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Clock.h"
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
    // With no arguments behind it, %s or %n would make a formatter read values that were not
    // passed.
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
        // Opening a file writes out the lines kept so far, so this throwaway file takes them and
        // the test starts with none pending.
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
    // The number makes each line different, so none is folded as a repeat. Over 10 MB of text goes
    // in, far beyond the 128 KB allowed for the file below.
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
        // An entry may vanish while the loop runs; with the error code overload a failed read
        // gives an empty path, which does not match, instead of throwing.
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
    // The flag closes the descriptor on exec, so a program started from this process does not get
    // the log file.
    EXPECT_TRUE(flags & FD_CLOEXEC);
}

TEST(Log, TheFirstFailedWriteIsReportedOnceOnStandardError)
{
    TQuietLog quiet;
    // /dev/full opens normally but fails each write with ENOSPC, which gives a write error without
    // filling a disk.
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

namespace {

// The lines of a log file without their time stamps ("12:34:56: "); the further lines
// of a message of several have none.
std::vector<std::string> LinesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // The size check comes first, as the indexes after it need ten characters. In a stamp the
        // colons stand at 2 and 5, and a colon and a space at 8 and 9.
        const bool stamped = line.size() >= 10 && line[2] == ':' && line[5] == ':' && line.compare(8, 2, ": ") == 0;
        lines.push_back(stamped ? line.substr(10) : line);
    }
    return lines;
}

// A log file opened on a clock that moves only when told to.
class TRepeatLog {
public:
    // Runs after the members are built, so m_Quiet has already sent older lines to its own file
    // and messages.log starts empty.
    TRepeatLog() { OpenLogFile(m_Folder / "messages.log"); }
    std::vector<std::string> Close()
    {
        // Closing writes the counts still pending, so it has to come before the read.
        CloseLogFile();
        return LinesOf(m_Folder.Read("messages.log"));
    }
    TManualClock clock;

private:
    // The order of the members matters: clock must exist before m_Scoped takes it, and on
    // destruction m_Quiet closes the log while the folder and the clock still exist.
    TScopedClock m_Scoped {clock};
    TTempFolder m_Folder;
    TQuietLog m_Quiet;
};

} // namespace

TEST(LogRepeats, AMessageRepeatedIsWrittenOnceAndCountedBeforeTheNextOne)
{
    TRepeatLog log;
    TLogCapture capture;
    // Frame 0 is written. Frames 1 to 63 make the first count, sent at 63 * 16 = 1,008 ms; frames
    // 64 to 99 leave 36, which the warning after the loop pushes out ahead of itself.
    for (int frame = 0; frame < 100; ++frame) {
        LogError("failed to execute event handler '%s': %s", "mainLoop", "attempt to call a nil value");
        log.clock.Advance(16);
    }
    LogWarning("Unsupported hook '%s'.", "other");
    const std::vector<std::string> expected {
        "Error: failed to execute event handler 'mainLoop': attempt to call a nil value",
        // The first count goes out once a second of repeats has passed (frame 63).
        "Error: \"failed to execute event handler 'mainLoop': attempt to call a nil value\" repeated 63 times",
        "Error: \"failed to execute event handler 'mainLoop': attempt to call a nil value\" repeated 36 times",
        "Warning: Unsupported hook 'other'.",
    };
    EXPECT_EQ(log.Close(), expected);
    // Receivers of every line still see each one.
    EXPECT_EQ(capture.Count(eLogError), 100);
}

TEST(LogRepeats, CountsComeOnceASecondWhileTheRepeatsGoOnAndTheRestWhenTheLogCloses)
{
    TRepeatLog log;
    LogWarning("tick");
    // A frame of 16 ms for 2.5 s: the counts go out at 1,008 and 2,016 ms.
    for (int frame = 1; frame <= 156; ++frame) {
        log.clock.Advance(16);
        LogWarning("tick");
    }
    // Frames 1 to 63 and 64 to 126 give 63 each; the 30 from 127 to 156 have no full second behind
    // them and come out on closing.
    const std::vector<std::string> expected {
        "Warning: tick",
        "Warning: \"tick\" repeated 63 times",
        "Warning: \"tick\" repeated 63 times",
        "Warning: \"tick\" repeated 30 times",
    };
    EXPECT_EQ(log.Close(), expected);
}

TEST(LogRepeats, TheCountQuotesTheFirstLineOfAMessageOfSeveral)
{
    TRepeatLog log;
    // The clock stands still, so both counts wait for the close and follow the order of first
    // appearance. The first message has no text after its line break and is quoted without dots;
    // the second is cut there, which the dots show.
    for (int i = 0; i < 3; ++i) {
        LogWarning("Shader linked (status: 1)\n");
        LogWarning("stack traceback:\n\t[C]: in function 'error'");
    }
    const std::vector<std::string> expected {
        "Warning: Shader linked (status: 1)",
        "",
        "Warning: stack traceback:",
        "\t[C]: in function 'error'",
        "Warning: \"Shader linked (status: 1)\" repeated 2 times",
        "Warning: \"stack traceback:...\" repeated 2 times",
    };
    EXPECT_EQ(log.Close(), expected);
}

TEST(LogRepeats, TwoFailuresTakingTurnsAreBothCounted)
{
    TRepeatLog log;
    // Ten frames take 160 ms, less than the second that would release a count. Neither message
    // ends the other's run, so each gets its own 9 repeats.
    for (int frame = 0; frame < 10; ++frame) {
        LogError("Hook function '%s' must return a boolean value", "canWalk");
        LogError("failed to execute event handler '%s': %s", "mainLoop", "boom");
        log.clock.Advance(16);
    }
    const std::vector<std::string> expected {
        "Error: Hook function 'canWalk' must return a boolean value",
        "Error: failed to execute event handler 'mainLoop': boom",
        "Error: \"Hook function 'canWalk' must return a boolean value\" repeated 9 times",
        "Error: \"failed to execute event handler 'mainLoop': boom\" repeated 9 times",
    };
    EXPECT_EQ(log.Close(), expected);
}

TEST(LogRepeats, WhatIsNoFloodIsWrittenAsItStands)
{
    TRepeatLog log;
    struct Step {
        int level;
        const char* text;
        int advance; // after it
    } steps[] = {
        {eLogWarning, "Could not open 'a.png'", 5000},
        {eLogWarning, "Could not open 'a.png'", 500}, // after a quiet while
        {eLogError, "Could not open 'a.png'", 0},      // another level is another message
        {eLogWarning, "Could not open 'b.png'", 0},
        {eLogInfo, "below the threshold", 0},
        {eLogInfo, "below the threshold", 0},
        {eLogWarning, "Could not open 'a.png'", 0},    // in the window again: counted
    };
    // At 5,000 ms the second warning is written again, as the first is too long ago. The last
    // comes 500 ms after that one and is counted, although other messages stand between. The two
    // info lines leave no trace, not even a count.
    for (const Step& step : steps) {
        LogText(step.level, step.text);
        log.clock.Advance(step.advance);
    }
    const std::vector<std::string> expected {
        "Warning: Could not open 'a.png'",
        "Warning: Could not open 'a.png'",
        "Error: Could not open 'a.png'",
        "Warning: Could not open 'b.png'",
        "Warning: \"Could not open 'a.png'\" repeated once",
    };
    EXPECT_EQ(log.Close(), expected);
}

TEST(LogRepeats, AHugeMessageRepeatedEveryFrameTakesItsOwnSizeOnce)
{
    TRepeatLog log;
    // A handler name of 2 MB of accented letters (two bytes each).
    std::string name;
    for (int i = 0; i < 1 << 20; ++i)
        name += "\xc3\xa9";
    for (int frame = 0; frame < 300; ++frame) {
        LogError("failed to execute event handler '%s': %s", name.c_str(), "attempt to call a nil value");
        log.clock.Advance(16);
    }
    const std::vector<std::string> lines = log.Close();
    // One full message, four counts of 63 at frames 63, 126, 189 and 252, and the last 47 for
    // frames 253 to 299 on closing.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "Error: failed to execute event handler '" + name + "': attempt to call a nil value");
    // The count lines quote the message's first 120 characters, whole characters only.
    const std::string start = "failed to execute event handler '";
    std::string quoted = "\"" + start;
    // The opening text has 33 characters, so 87 letters follow. The limit counts characters, not
    // bytes: those letters take 174 bytes.
    for (size_t i = start.size(); i < 120; ++i)
        quoted += "\xc3\xa9";
    EXPECT_EQ(lines[1], "Error: " + quoted + "...\" repeated 63 times");
    EXPECT_EQ(lines[5], "Error: " + quoted + "...\" repeated 47 times");
}

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/Log.h"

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

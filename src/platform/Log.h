#pragma once
// The player's log: four levels, a configurable threshold, lines to standard error
// and, once opened, to the log file ("messages.log"). Thread-safe: the preloader
// threads and the sound callback log too.

#include <cstdarg>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

enum TLogLevel : int {
    eLogError = 1,
    eLogWarning = 2,
    eLogMessage = 3,
    eLogInfo = 5,
};

#define QZ_PRINTF_FORMAT(fmtIndex, firstArg) __attribute__((format(printf, fmtIndex, firstArg)))

// printf-style: the formats of the log lines are kept exactly as the game tools know them.
void LogError(const char* format, ...) QZ_PRINTF_FORMAT(1, 2);
void LogWarning(const char* format, ...) QZ_PRINTF_FORMAT(1, 2);
void LogMessage(const char* format, ...) QZ_PRINTF_FORMAT(1, 2);
void LogInfo(const char* format, ...) QZ_PRINTF_FORMAT(1, 2);
void LogAtLevel(int level, const char* format, ...) QZ_PRINTF_FORMAT(2, 3);
void LogAtLevelV(int level, const char* format, va_list args);
// The text as it stands, never used as a format (script output, user text).
void LogText(int level, std::string_view text);
// Logs at error level and ends the process with the given exit code.
[[noreturn]] void LogFatal(int exitCode, const char* format, ...) QZ_PRINTF_FORMAT(2, 3);

// A line is written when its level is at or below this (Warning by default).
void SetLogLevel(int level);
int GetLogLevel();
bool IsLogLevelEnabled(int level);

// Opens (emptying) the log file; later lines go to it as well as to standard error.
// Lines written while no log file was open (up to 64 KiB) come first in it.
bool OpenLogFile(const std::string& path);
void CloseLogFile();
bool IsLogFileOpen();
std::string GetLogFilePath();
// Empties the open log file; later lines start at its beginning. False without one.
bool TruncateLogFile();

void SetLogToStderr(bool enabled);

// An error line written with async-signal-safe calls only (the crash report); it goes
// to standard error and the log file like any other error line.
void LogErrorFromSignalHandler(const char* text);

// Extra receivers of every written line (tests, the debug console).
using TLogSink = std::function<void(int level, const std::string& text)>;
int AddLogSink(TLogSink sink);
void RemoveLogSink(int handle);

// Collects log lines while it lives; for tests.
class TLogCapture {
public:
    TLogCapture();
    ~TLogCapture();
    TLogCapture(const TLogCapture&) = delete;
    TLogCapture& operator=(const TLogCapture&) = delete;

    struct Line {
        int level;
        std::string text;
    };
    std::vector<Line> Lines() const;
    bool Contains(std::string_view fragment) const;
    int Count(int level) const;
    void Clear();

private:
    struct Impl;
    Impl* m_Impl;
    int m_Handle;
};

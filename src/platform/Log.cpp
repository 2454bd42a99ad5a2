#include "platform/Log.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <vector>
#include <fcntl.h>
#include <unistd.h>

#include "platform/Clock.h"
#include "platform/StringUtil.h"
#include "platform/Utf8.h"

namespace {

// Lines written before the log file opens (the reasons a game was refused) are kept for
// its top, up to this much text.
constexpr size_t kKeptLogBytes = 64 * 1024;

// A message that comes again within a second of its last time (a handler failing every
// frame) is written once and its repeats are counted: the count is written once a second
// while they go on, before a message that is not among the recent ones, and when the log
// closes. A few recent messages are followed, so that two failures taking turns are
// counted too.
constexpr size_t kRecentMessages = 8;
constexpr int64_t kRepeatWindowMilliseconds = 1000;
// How much of a repeated message its count line quotes, in code points.
constexpr size_t kQuotedCodePoints = 120;

struct TRecentMessage {
    int level = 0;
    std::string text;
    int64_t repeats = 0;    // not yet written
    int64_t countSince = 0; // when the count began or was last written
    int64_t lastSeen = 0;
};

struct TLogState {
    std::mutex mutex;
    int level = eLogWarning;
    bool toStderr = true;
    FILE* file = nullptr;
    std::string path;
    std::string kept; // written while no log file was open
    int keptDropped = 0;
    bool writeFailed = false; // reported once for each opened file
    std::map<int, TLogSink> sinks;
    int nextSink = 1;
    std::vector<TRecentMessage> recent; // the oldest first
};

// Copies of the state that a signal handler may read without the lock.
std::atomic<int> g_LogFd {-1};
std::atomic<bool> g_ToStderr {true};
std::atomic<long> g_LocalOffsetSeconds {0};

TLogState& State()
{
    static TLogState* state = new TLogState; // never destroyed: logging may run at exit
    return *state;
}

const char* LevelPrefix(int level)
{
    switch (level) {
    case eLogError:
        return "Error: ";
    case eLogWarning:
        return "Warning: ";
    default:
        return "";
    }
}

std::string FormatLine(int level, std::string_view text)
{
    char stamp[16];
    std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    g_LocalOffsetSeconds.store(local.tm_gmtoff, std::memory_order_relaxed);
    std::strftime(stamp, sizeof stamp, "%H:%M:%S", &local);
    return std::string(stamp) + ": " + LevelPrefix(level) + std::string(text) + "\n";
}

void KeepLine(TLogState& s, const std::string& line)
{
    if (s.keptDropped == 0 && s.kept.size() + line.size() <= kKeptLogBytes)
        s.kept += line;
    else
        ++s.keptDropped;
}

void WriteToFile(TLogState& s, const std::string& text)
{
    errno = 0;
    bool ok = std::fwrite(text.data(), 1, text.size(), s.file) == text.size();
    ok = std::fflush(s.file) == 0 && ok;
    if (ok || s.writeFailed)
        return;
    // The log cannot say it of itself (a full disk): the terminal is the only place left.
    s.writeFailed = true;
    std::string report = FormatLine(eLogError, Format("Could not write the log file '%s': %s", s.path.c_str(),
        std::strerror(errno ? errno : EIO)));
    std::fwrite(report.data(), 1, report.size(), stderr);
}

void WriteKeptLines(TLogState& s)
{
    if (s.keptDropped > 0)
        s.kept += FormatLine(eLogWarning,
            Format("%d lines logged before the log file opened were not kept.", s.keptDropped));
    WriteToFile(s, s.kept);
    s.kept.clear();
    s.kept.shrink_to_fit();
    s.keptDropped = 0;
}

// A formatted line to the terminal and the file (or the lines kept for it).
void Emit(TLogState& s, const std::string& line)
{
    if (s.toStderr)
        std::fwrite(line.data(), 1, line.size(), stderr);
    if (s.file)
        WriteToFile(s, line);
    else
        KeepLine(s, line);
}

void WriteRepeats(TLogState& s, TRecentMessage& message, int64_t now)
{
    message.countSince = now;
    if (message.repeats == 0)
        return;
    // The start of its first line: the count stays one short line.
    std::string_view text = message.text;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    const size_t cut = std::min(Utf8ByteOffset(text, kQuotedCodePoints), text.find_first_of("\r\n"));
    const std::string quoted = cut < text.size() ? std::string(text.substr(0, cut)) + "..." : std::string(text);
    const std::string times =
        message.repeats == 1 ? "once" : Format("%lld times", static_cast<long long>(message.repeats));
    Emit(s, FormatLine(message.level, Format("\"%s\" repeated %s", quoted.c_str(), times.c_str())));
    message.repeats = 0;
}

// Writes the counts still open and forgets the recent messages: the log closes or
// starts again, and what comes next is written whole.
void EndRepeats(TLogState& s)
{
    const int64_t now = NowMilliseconds();
    for (TRecentMessage& message : s.recent)
        WriteRepeats(s, message, now);
    s.recent.clear();
}

// True when the message was counted as a repeat instead of being written.
bool CountRepeat(TLogState& s, int level, std::string_view text, int64_t now)
{
    for (TRecentMessage& message : s.recent) {
        if (message.level != level || message.text != text)
            continue;
        if (now - message.lastSeen >= kRepeatWindowMilliseconds) {
            // Again after a quiet while: not a flood. The count so far, then the message
            // as it stands.
            WriteRepeats(s, message, now);
            message.lastSeen = now;
            return false;
        }
        ++message.repeats;
        message.lastSeen = now;
        if (now - message.countSince >= kRepeatWindowMilliseconds)
            WriteRepeats(s, message, now);
        return true;
    }
    // A new message: the counts so far come before it, so the log keeps its order.
    for (TRecentMessage& message : s.recent)
        WriteRepeats(s, message, now);
    if (s.recent.size() == kRecentMessages)
        s.recent.erase(s.recent.begin());
    s.recent.push_back({level, std::string(text), 0, now, now});
    return false;
}

void WriteLine(int level, std::string_view text)
{
    TLogState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Sinks see every line with its level, repeats too; the file and the terminal only
    // those at or below the threshold, a repeat counted instead of written again.
    std::string plain(text);
    for (auto& [handle, sink] : s.sinks)
        sink(level, plain);
    if (level > s.level)
        return;
    if (CountRepeat(s, level, text, NowMilliseconds()))
        return;
    Emit(s, FormatLine(level, text));
}

bool IsWanted(int level)
{
    TLogState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    return level <= s.level || !s.sinks.empty();
}

} // namespace

void LogAtLevelV(int level, const char* format, va_list args)
{
    if (!IsWanted(level))
        return;
    WriteLine(level, FormatV(format, args));
}

#define QZ_LOG_BODY(level)                                                                         \
    va_list args;                                                                                  \
    va_start(args, format);                                                                        \
    LogAtLevelV(level, format, args);                                                              \
    va_end(args)

void LogError(const char* format, ...) { QZ_LOG_BODY(eLogError); }
void LogWarning(const char* format, ...) { QZ_LOG_BODY(eLogWarning); }
void LogMessage(const char* format, ...) { QZ_LOG_BODY(eLogMessage); }
void LogInfo(const char* format, ...) { QZ_LOG_BODY(eLogInfo); }
void LogAtLevel(int level, const char* format, ...) { QZ_LOG_BODY(level); }

void LogText(int level, std::string_view text) { WriteLine(level, text); }

void LogFatal(int exitCode, const char* format, ...)
{
    QZ_LOG_BODY(eLogError);
    std::exit(exitCode);
}

void SetLogLevel(int level)
{
    std::lock_guard<std::mutex> lock(State().mutex);
    State().level = level;
}

int GetLogLevel()
{
    std::lock_guard<std::mutex> lock(State().mutex);
    return State().level;
}

bool IsLogLevelEnabled(int level)
{
    std::lock_guard<std::mutex> lock(State().mutex);
    return level <= State().level;
}

bool OpenLogFile(const std::string& path)
{
    // Not through a planted link, not left open in the processes the player starts, and
    // private: the log names the user's folders and games.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    FILE* f = fdopen(fd, "w");
    if (!f) {
        ::close(fd);
        return false;
    }
    TLogState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    EndRepeats(s);
    if (s.file)
        std::fclose(s.file);
    s.file = f;
    s.path = path;
    s.writeFailed = false;
    g_LogFd.store(fileno(f));
    WriteKeptLines(s);
    return true;
}

void CloseLogFile()
{
    TLogState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    EndRepeats(s);
    g_LogFd.store(-1);
    if (s.file)
        std::fclose(s.file);
    s.file = nullptr;
}

bool TruncateLogFile()
{
    TLogState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.file)
        return false;
    // Counts of lines no longer in the file would mislead.
    s.recent.clear();
    // Through the log's own stream, so its next line starts at offset 0, not after a gap.
    std::fflush(s.file);
    if (::ftruncate(fileno(s.file), 0) != 0)
        return false;
    std::rewind(s.file);
    return true;
}

bool IsLogFileOpen()
{
    std::lock_guard<std::mutex> lock(State().mutex);
    return State().file != nullptr;
}

std::string GetLogFilePath()
{
    std::lock_guard<std::mutex> lock(State().mutex);
    return State().path;
}

void SetLogToStderr(bool enabled)
{
    std::lock_guard<std::mutex> lock(State().mutex);
    State().toStderr = enabled;
    g_ToStderr.store(enabled);
}

void LogErrorFromSignalHandler(const char* text)
{
    // Only async-signal-safe calls: the clock, write and plain character work.
    char line[1200];
    size_t n = 0;
    timespec ts {};
    clock_gettime(CLOCK_REALTIME, &ts);
    long day = (static_cast<long>(ts.tv_sec) + g_LocalOffsetSeconds.load(std::memory_order_relaxed)) % 86400;
    if (day < 0)
        day += 86400;
    int parts[3] = {static_cast<int>(day / 3600), static_cast<int>(day / 60 % 60), static_cast<int>(day % 60)};
    for (int i = 0; i < 3; ++i) {
        line[n++] = static_cast<char>('0' + parts[i] / 10);
        line[n++] = static_cast<char>('0' + parts[i] % 10);
        line[n++] = ':';
    }
    line[n++] = ' ';
    const char* prefix = "Error: ";
    for (const char* p = prefix; *p; ++p)
        line[n++] = *p;
    for (const char* p = text; *p && n < sizeof line - 1; ++p)
        line[n++] = *p;
    line[n++] = '\n';
    if (g_ToStderr.load())
        (void)!write(STDERR_FILENO, line, n);
    int fd = g_LogFd.load();
    if (fd >= 0)
        (void)!write(fd, line, n);
}

int AddLogSink(TLogSink sink)
{
    TLogState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    int handle = s.nextSink++;
    s.sinks.emplace(handle, std::move(sink));
    return handle;
}

void RemoveLogSink(int handle)
{
    TLogState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.sinks.erase(handle);
}

struct TLogCapture::Impl {
    mutable std::mutex mutex;
    std::vector<Line> lines;
};

TLogCapture::TLogCapture()
    : m_Impl(new Impl)
{
    Impl* impl = m_Impl;
    m_Handle = AddLogSink([impl](int level, const std::string& text) {
        std::lock_guard<std::mutex> lock(impl->mutex);
        impl->lines.push_back({level, text});
    });
}

TLogCapture::~TLogCapture()
{
    RemoveLogSink(m_Handle);
    delete m_Impl;
}

std::vector<TLogCapture::Line> TLogCapture::Lines() const
{
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    return m_Impl->lines;
}

bool TLogCapture::Contains(std::string_view fragment) const
{
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    for (const Line& l : m_Impl->lines)
        if (l.text.find(fragment) != std::string::npos)
            return true;
    return false;
}

int TLogCapture::Count(int level) const
{
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    int n = 0;
    for (const Line& l : m_Impl->lines)
        if (l.level == level)
            ++n;
    return n;
}

void TLogCapture::Clear()
{
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    m_Impl->lines.clear();
}

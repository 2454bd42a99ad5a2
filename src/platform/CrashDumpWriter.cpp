#include "platform/CrashDumpWriter.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include "platform/Log.h"

namespace {

constexpr size_t kPathSize = 4096;
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// The banner of every crash line pair; log readers look for it.
const char* const kBanner = "Executable: Quistralen 3.6 (Build date: Dec 20 2011, Build 1141)";

std::atomic<bool> g_Installed {false};
std::atomic<bool> g_Handling {false};
char g_AppName[256] = "Application";
// Written by SetFolder on the main thread, read by the handler.
char g_DumpPath[kPathSize] = "Application.dmp";
char g_Reason[1024] = "";
alignas(16) char g_AltStack[128 * 1024];

// Appends into a fixed buffer without allocating; what does not fit is dropped.
class TSafeText {
public:
    TSafeText(char* buffer, size_t size)
        : m_Buffer(buffer), m_Size(size)
    {
        m_Buffer[0] = '\0';
    }
    TSafeText& Add(const char* text)
    {
        while (text && *text && m_Length + 1 < m_Size)
            m_Buffer[m_Length++] = *text++;
        m_Buffer[m_Length] = '\0';
        return *this;
    }
    TSafeText& AddDecimal(long long value)
    {
        char digits[24];
        int n = 0;
        unsigned long long v = value < 0 ? 0ull - static_cast<unsigned long long>(value) : value;
        do {
            digits[n++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v);
        if (value < 0)
            digits[n++] = '-';
        char out[24];
        for (int i = 0; i < n; ++i)
            out[i] = digits[n - 1 - i];
        out[n] = '\0';
        return Add(out);
    }
    TSafeText& AddHex(uintptr_t value)
    {
        char out[2 + 2 * sizeof value + 1] = "0x";
        int n = 2;
        bool started = false;
        for (int shift = static_cast<int>(sizeof value * 8) - 4; shift >= 0; shift -= 4) {
            unsigned digit = (value >> shift) & 0xF;
            if (digit || started || shift == 0) {
                out[n++] = "0123456789abcdef"[digit];
                started = true;
            }
        }
        out[n] = '\0';
        return Add(out);
    }
    const char* Text() const { return m_Buffer; }
    size_t Length() const { return m_Length; }

private:
    char* m_Buffer;
    size_t m_Size;
    size_t m_Length = 0;
};

const char* SignalName(int sig)
{
    switch (sig) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGFPE:
        return "SIGFPE";
    case SIGILL:
        return "SIGILL";
    case SIGABRT:
        return "SIGABRT";
    default:
        return "signal";
    }
}

bool WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool WriteText(int fd, const TSafeText& text) { return WriteAll(fd, text.Text(), text.Length()); }

bool CopyFileInto(int fd, const char* path)
{
    int in = open(path, O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return WriteAll(fd, "(unavailable)\n", 14);
    char buffer[4096];
    bool ok = true;
    for (;;) {
        ssize_t n = read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        if (!WriteAll(fd, buffer, static_cast<size_t>(n))) {
            ok = false;
            break;
        }
    }
    close(in);
    return ok;
}

void ReadThreadName(long tid, char* name, size_t size)
{
    char path[64];
    TSafeText p(path, sizeof path);
    p.Add("/proc/self/task/").AddDecimal(tid).Add("/comm");
    name[0] = '\0';
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    ssize_t n = read(fd, name, size - 1);
    close(fd);
    if (n < 0)
        n = 0;
    name[n] = '\0';
    for (ssize_t i = 0; i < n; ++i)
        if (name[i] == '\n')
            name[i] = '\0';
}

// The report itself; false after the first failed write.
bool WriteReport(int fd, int sig, siginfo_t* info, void* context)
{
    char buffer[2048];
    TSafeText text(buffer, sizeof buffer);
    long tid = syscall(SYS_gettid);
    char threadName[32];
    ReadThreadName(tid, threadName, sizeof threadName);

    text.Add(g_AppName).Add(" crash report\n").Add(kBanner).Add("\n");
    text.Add("signal: ").AddDecimal(sig).Add(" (").Add(SignalName(sig)).Add(")\n");
    if (info) {
        text.Add("code: ").AddDecimal(info->si_code).Add("\n");
        text.Add("fault address: ").AddHex(reinterpret_cast<uintptr_t>(info->si_addr)).Add("\n");
    }
#if defined(__x86_64__)
    if (context) {
        const ucontext_t* uc = static_cast<const ucontext_t*>(context);
        text.Add("instruction pointer: ").AddHex(static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RIP])).Add("\n");
    }
#endif
    text.Add("process: ").AddDecimal(getpid()).Add("\n");
    text.Add("thread: ").AddDecimal(tid).Add(" (").Add(threadName).Add(")\n");
    if (g_Reason[0])
        text.Add("reason: ").Add(g_Reason).Add("\n");
    text.Add("\nbacktrace:\n");
    if (!WriteText(fd, text))
        return false;

    void* frames[128];
    int count = backtrace(frames, 128);
    backtrace_symbols_fd(frames, count, fd);

    return WriteAll(fd, "\nmemory map:\n", 13) && CopyFileInto(fd, "/proc/self/maps");
}

void HandleCrash(int sig, siginfo_t* info, void* context)
{
    int savedErrno = errno;
    // One report per process: a second crashing thread, or a crash inside the
    // report, goes straight to the default action.
    if (g_Handling.exchange(true)) {
        signal(sig, SIG_DFL);
        raise(sig);
        errno = savedErrno;
        return;
    }
    char message[kPathSize + 200];
    TSafeText text(message, sizeof message);
    int fd = open(g_DumpPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        text.Add("Abnormal program termination. Failed to create dump file '").Add(g_DumpPath);
        text.Add("' (error ").AddDecimal(errno).Add(")");
    } else {
        bool ok = WriteReport(fd, sig, info, context);
        int error = errno;
        ok = (fsync(fd) == 0 || errno == EINVAL) && ok;
        close(fd);
        if (ok) {
            text.Add("Abnormal program termination. Saved dump file to '").Add(g_DumpPath).Add("'");
        } else {
            text.Add("Abnormal program termination. Failed to save dump file to '").Add(g_DumpPath);
            text.Add("' (error ").AddDecimal(error).Add(")");
        }
    }
    LogErrorFromSignalHandler(text.Text());
    LogErrorFromSignalHandler(kBanner);

    // The default action runs once this handler returns: a fault repeats on the same
    // instruction, a raised signal is delivered when it is unblocked.
    signal(sig, SIG_DFL);
    raise(sig);
    errno = savedErrno;
}

void HandleTerminate()
{
    TSafeText reason(g_Reason, sizeof g_Reason);
    if (std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& e) {
            reason.Add("uncaught exception: ").Add(e.what());
        } catch (...) {
            reason.Add("uncaught exception of unknown type");
        }
    } else {
        reason.Add("std::terminate called without an exception");
    }
    // The abort handler writes the report with this reason.
    std::abort();
}

void SetDumpPath(const char* folder)
{
    TSafeText path(g_DumpPath, sizeof g_DumpPath);
    path.Add(folder).Add(g_AppName).Add(".dmp");
}

} // namespace

bool TCrashDumpWriter::Install(const char* appName)
{
    if (g_Installed.exchange(true))
        return false;
    TSafeText name(g_AppName, sizeof g_AppName);
    name.Add(appName && *appName ? appName : "Application");
    SetDumpPath("");

    // The first backtrace loads the unwinder; doing it now keeps the handler from
    // allocating.
    void* warm[4];
    backtrace(warm, 4);

    stack_t stack {};
    stack.ss_sp = g_AltStack;
    stack.ss_size = sizeof g_AltStack;
    sigaltstack(&stack, nullptr);

    struct sigaction action {};
    action.sa_sigaction = HandleCrash;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int sig : kSignals)
        sigaction(sig, &action, nullptr);
    std::set_terminate(HandleTerminate);
    return true;
}

bool TCrashDumpWriter::IsInstalled() { return g_Installed.load(); }

bool TCrashDumpWriter::SetFolder(const std::string& folder)
{
    size_t nameLength = std::strlen(g_AppName) + 4;
    if (folder.size() + nameLength >= kPathSize || folder.find('\0') != std::string::npos)
        return false;
    // Built aside so that the handler never sees a half-formatted path.
    char path[kPathSize];
    TSafeText text(path, sizeof path);
    text.Add(folder.c_str()).Add(g_AppName).Add(".dmp");
    std::memcpy(g_DumpPath, path, text.Length() + 1);
    return true;
}

std::string TCrashDumpWriter::GetDumpPath() { return g_DumpPath; }

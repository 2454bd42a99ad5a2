#include "platform/CrashDumpWriter.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <exception>
#include <fcntl.h>
#include <setjmp.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>
#include <unwind.h>

#include "platform/Log.h"

namespace {

constexpr size_t kPathSize = 4096;
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// The banner of every crash line pair; log readers look for it.
const char* const kBanner = "Executable: Quistralen 3.6 (Build date: Dec 20 2011, Build 1141)";

std::atomic<bool> g_Installed {false};
// The thread that writes the report (0 before a crash), and whether it is done.
std::atomic<long> g_ReportThread {0};
std::atomic<bool> g_ReportDone {false};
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

// The frames are read by steps that can fail in a dying process: the unwinder reads
// the stack and the unwind tables of every module (a module unloaded by an exit handler,
// a damaged stack) and takes its own lock (held for good when the crash came inside
// it); the symbol look-up takes the loader's lock (held for good by a thread that
// crashed inside the loader). Each such step runs guarded: a fault inside it, or a step
// that makes no progress within its time, ends the step, and the report goes on with
// what was read.
enum TGuardResult { eGuardDone, eGuardFault, eGuardTimeout };

constexpr int kMaxFrames = 128;
constexpr int kStepSeconds = 2;
// How long another crashing thread lets the report be finished before it ends the process.
constexpr int kWaitForReportMilliseconds = 10000;

sigjmp_buf g_GuardJump;
volatile sig_atomic_t g_Guarded = 0;
volatile sig_atomic_t g_TimedOut = 0;
int g_TimerId = -1;
uintptr_t g_Frames[kMaxFrames];
volatile int g_FrameCount = 0;

const char* StopReason(TGuardResult result)
{
    return result == eGuardFault ? "it met memory that cannot be read"
                                 : "it made no progress within 2 seconds (a lock it needs is held)";
}

// A time limit for the steps that follow, as a signal to this thread alone.
void ArmTimer(long tid, bool& created)
{
    g_TimedOut = 0;
    if (!created) {
        sigevent event {};
        event.sigev_notify = SIGEV_THREAD_ID;
        event.sigev_signo = SIGALRM;
        event._sigev_un._tid = static_cast<pid_t>(tid);
        int id = -1;
        if (syscall(SYS_timer_create, CLOCK_MONOTONIC, &event, &id) != 0)
            return; // no limit then
        g_TimerId = id;
        created = true;
    }
    itimerspec timer {};
    timer.it_value.tv_sec = kStepSeconds;
    syscall(SYS_timer_settime, g_TimerId, 0, &timer, nullptr);
}

template <class TStep>
TGuardResult Guarded(TStep step)
{
    if (g_TimedOut)
        return eGuardTimeout;
    // The mask saved here has the fault signals unblocked: the jump back restores it.
    int reason = sigsetjmp(g_GuardJump, 1);
    if (reason != 0) {
        g_Guarded = 0;
        return reason == SIGALRM ? eGuardTimeout : eGuardFault;
    }
    g_Guarded = 1;
    step();
    g_Guarded = 0;
    return eGuardDone;
}

void HandleTimer(int, siginfo_t*, void*)
{
    if (syscall(SYS_gettid) != g_ReportThread.load())
        return;
    g_TimedOut = 1;
    if (g_Guarded) {
        g_Guarded = 0;
        siglongjmp(g_GuardJump, SIGALRM);
    }
}

_Unwind_Reason_Code CollectFrame(_Unwind_Context* context, void*)
{
    int beforeInstruction = 0;
    uintptr_t ip = _Unwind_GetIPInfo(context, &beforeInstruction);
    if (ip == 0 || g_FrameCount >= kMaxFrames)
        return _URC_END_OF_STACK;
    g_Frames[g_FrameCount] = ip;
    g_FrameCount = g_FrameCount + 1;
    return _URC_NO_REASON;
}

// Without the unwinder: the saved frame pointers from the interrupted frame on, each
// read checked by the guard. Only code built with frame pointers keeps the chain.
void WalkFramePointers(uintptr_t framePointer, uintptr_t stackPointer)
{
    constexpr uintptr_t kMaxStack = 64u << 20;
    while (g_FrameCount < kMaxFrames) {
        if (framePointer <= stackPointer || framePointer - stackPointer > kMaxStack || framePointer % sizeof(void*))
            return;
        const uintptr_t* frame = reinterpret_cast<const uintptr_t*>(framePointer);
        uintptr_t next = frame[0];
        uintptr_t returnAddress = frame[1];
        if (returnAddress < 4096)
            return;
        g_Frames[g_FrameCount] = returnAddress;
        g_FrameCount = g_FrameCount + 1;
        stackPointer = framePointer;
        framePointer = next;
    }
}

const char kWalkedNote[] = "(read from the frame pointers:)\n";

// "module(symbol+offset)[address]", as far as the look-up gives it.
void FormatFrame(TSafeText& line, uintptr_t address, const Dl_info* info)
{
    if (info && info->dli_fname) {
        line.Add(info->dli_fname).Add("(");
        if (info->dli_sname && info->dli_saddr)
            line.Add(info->dli_sname).Add("+").AddHex(address - reinterpret_cast<uintptr_t>(info->dli_saddr));
        else
            line.Add("+").AddHex(address - reinterpret_cast<uintptr_t>(info->dli_fbase));
        line.Add(")");
    }
    line.Add("[").AddHex(address).Add("]\n");
}

// The frames: from the interrupted one down, as many as can be read.
bool WriteFrames(int fd, long tid, void* context)
{
    uintptr_t interrupted = 0, framePointer = 0, stackPointer = 0;
#if defined(__x86_64__)
    if (context) {
        const ucontext_t* uc = static_cast<const ucontext_t*>(context);
        interrupted = static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
        framePointer = static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RBP]);
        stackPointer = static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RSP]);
    }
#endif
    bool timerCreated = false;
    char buffer[1024];

    ArmTimer(tid, timerCreated);
    g_FrameCount = 0;
    TGuardResult unwound = Guarded([] { _Unwind_Backtrace(CollectFrame, nullptr); });

    // The frames of this handler and of the signal's return come first: the report
    // starts at the interrupted frame.
    int first = 0;
    int count = g_FrameCount;
    for (int i = 0; i < count; ++i) {
        if (interrupted && g_Frames[i] == interrupted) {
            first = i;
            break;
        }
    }
    int walkedFrom = -1;
    if (interrupted && (count == 0 || g_Frames[first] != interrupted)) {
        // The unwinder did not get past this handler: the frame pointers are all there is.
        g_Frames[0] = interrupted;
        g_FrameCount = 1;
        first = 0;
        walkedFrom = 1;
        ArmTimer(tid, timerCreated);
        Guarded([&] { WalkFramePointers(framePointer, stackPointer); });
        count = g_FrameCount;
    }

    ArmTimer(tid, timerCreated);
    TGuardResult lookedUp = eGuardDone;
    for (int i = first; i < count; ++i) {
        if (i == walkedFrom && !WriteAll(fd, kWalkedNote, sizeof kWalkedNote - 1))
            return false;
        uintptr_t address = g_Frames[i];
        // A return address may lie past the end of its function (a call that does not
        // return): the call itself is one byte before.
        uintptr_t lookup = address == interrupted ? address : address - 1;
        Dl_info info {};
        int found = 0;
        if (lookedUp == eGuardDone)
            lookedUp = Guarded([&] { found = dladdr(reinterpret_cast<void*>(lookup), &info); });
        TSafeText line(buffer, sizeof buffer);
        FormatFrame(line, address, lookedUp == eGuardDone && found ? &info : nullptr);
        if (!WriteText(fd, line))
            return false;
    }
    if (timerCreated)
        syscall(SYS_timer_delete, g_TimerId);

    TSafeText notes(buffer, sizeof buffer);
    if (unwound != eGuardDone)
        notes.Add("(unwinding stopped: ").Add(StopReason(unwound)).Add(")\n");
    if (lookedUp != eGuardDone)
        notes.Add("(symbol look-up stopped: ").Add(StopReason(lookedUp)).Add(")\n");
    return WriteText(fd, notes);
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
    if (!WriteFrames(fd, tid, context))
        return false;
    return WriteAll(fd, "\nmemory map:\n", 13) && CopyFileInto(fd, "/proc/self/maps");
}

// Ends the process by the signal's default action: a fault repeats on the same
// instruction once the handler returns, a raised signal is delivered when unblocked.
void DieOf(int sig, int savedErrno)
{
    signal(sig, SIG_DFL);
    raise(sig);
    errno = savedErrno;
}

void HandleCrash(int sig, siginfo_t* info, void* context)
{
    int savedErrno = errno;
    long tid = syscall(SYS_gettid);
    long reporter = 0;
    if (!g_ReportThread.compare_exchange_strong(reporter, tid)) {
        if (reporter == tid) {
            // A fault of a guarded step ends the step; any other fault inside the
            // report ends the process.
            if (g_Guarded) {
                g_Guarded = 0;
                siglongjmp(g_GuardJump, sig);
            }
            DieOf(sig, savedErrno);
            return;
        }
        // One report per process: another thread crashing meanwhile lets it be
        // finished (its default action would end the process in the middle of it).
        timespec pause {0, 10 * 1000 * 1000};
        for (int waited = 0; waited < kWaitForReportMilliseconds && !g_ReportDone.load(); waited += 10)
            nanosleep(&pause, nullptr);
        DieOf(sig, savedErrno);
        return;
    }
    // A fault or the time limit inside a guarded step must reach this thread's
    // handlers, even though the crash signal is blocked while its handler runs.
    struct sigaction timer {};
    timer.sa_sigaction = HandleTimer;
    timer.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESTART;
    sigemptyset(&timer.sa_mask);
    sigaction(SIGALRM, &timer, nullptr);
    sigset_t guarded;
    sigemptyset(&guarded);
    for (int s : kSignals)
        sigaddset(&guarded, s);
    sigaddset(&guarded, SIGALRM);
    pthread_sigmask(SIG_UNBLOCK, &guarded, nullptr);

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
    g_ReportDone = true;
    DieOf(sig, savedErrno);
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

    // The unwinder's first run sets up its tables; done now, the handler does not.
    _Unwind_Backtrace(CollectFrame, nullptr);
    g_FrameCount = 0;

    stack_t stack {};
    stack.ss_sp = g_AltStack;
    stack.ss_size = sizeof g_AltStack;
    sigaltstack(&stack, nullptr);

    struct sigaction action {};
    action.sa_sigaction = HandleCrash;
    // Not reset on entry: a fault inside the report, or of another thread meanwhile,
    // must come to the handler too (see HandleCrash).
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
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

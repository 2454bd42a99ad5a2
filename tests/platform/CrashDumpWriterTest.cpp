#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <dlfcn.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unwind.h>
#include <unistd.h>

#include "platform/CrashDumpWriter.h"
#include "platform/Log.h"
#include "support/TempFolder.h"

namespace {

volatile int* g_Null = nullptr;

int Recurse(int depth)
{
    volatile char pad[1024];
    pad[0] = static_cast<char>(depth);
    if (depth < 0)
        return 0;
    return Recurse(depth + 1) + pad[0];
}

void Throw() { throw std::runtime_error("boom in the child"); }

// The test framework catches exceptions of test bodies; this one must escape.
void ThrowThroughNoexcept() noexcept { Throw(); }

enum TCrash {
    eNullWrite,
    eTrap,
    eAbort,
    eUncaught,
    eStackOverflow,
    eRaiseBus,
    eRaiseFpe,
    eInExitHandlersAfterAnUnload,
    eInsideTheUnwinder,
    eInsideTheUnwinderThenInAnotherThread,
};

// The crashes are deliberate: the undefined-behaviour checker must not catch them first.
__attribute__((no_sanitize("undefined"))) void WriteThroughNull() { *g_Null = 1; }

void* g_ExitingModule = nullptr;

// An exit handler that unloads the module exit was called from, then crashes: the
// frames below the crash lead into code that is no longer there.
void UnloadAndCrash()
{
    dlclose(g_ExitingModule);
    WriteThroughNull();
}

// The unwinder's table of frame descriptions registered at run time (a JIT compiler's,
// as Mesa's software renderer makes): one description whose common part lies far out of
// the address space. Reading it faults while the unwinder holds its lock for that
// table; the report's own unwinding then waits on that lock.
extern "C" void __register_frame_info(const void* begin, void* object);
alignas(16) uint32_t g_BrokenFrameTable[8] = {16, 0x7ffffff0u, 0, 0, 0, 0, 0, 0};
alignas(16) void* g_FrameTableObject[16];

void CrashInsideTheUnwinder(bool anotherThreadCrashesToo)
{
    if (anotherThreadCrashesToo) {
        // Crashes while the report is being written (its unwinder waits two seconds).
        std::thread([] {
            usleep(500 * 1000);
            WriteThroughNull();
        }).detach();
    }
    __register_frame_info(g_BrokenFrameTable, g_FrameTableObject);
    _Unwind_Backtrace([](_Unwind_Context*, void*) { return _URC_NO_REASON; }, nullptr);
}

[[noreturn]] __attribute__((no_sanitize("undefined"))) void Crash(TCrash kind)
{
    switch (kind) {
    case eNullWrite:
        *g_Null = 1;
        break;
    case eInExitHandlersAfterAnUnload: {
        g_ExitingModule = dlopen(QZ_EXITING_MODULE, RTLD_NOW | RTLD_LOCAL);
        void* exitFromModule = g_ExitingModule ? dlsym(g_ExitingModule, "QzExitFromModule") : nullptr;
        if (!exitFromModule)
            _exit(97);
        std::atexit(UnloadAndCrash);
        reinterpret_cast<void (*)(int)>(exitFromModule)(0);
        break;
    }
    case eInsideTheUnwinder:
        CrashInsideTheUnwinder(false);
        break;
    case eInsideTheUnwinderThenInAnotherThread:
        CrashInsideTheUnwinder(true);
        break;
    case eTrap:
        __builtin_trap();
    case eAbort:
        std::abort();
    case eUncaught:
        ThrowThroughNoexcept();
        break;
    case eStackOverflow:
        Recurse(0);
        break;
    case eRaiseBus:
        raise(SIGBUS);
        break;
    case eRaiseFpe:
        raise(SIGFPE);
        break;
    }
    _exit(99); // the crash did not end the process
}

// Runs the crash in a child with the writer installed; returns the wait status.
int CrashInChild(TCrash kind, const std::string& dumpFolder, const std::string& logPath)
{
    pid_t pid = fork();
    if (pid == 0) {
        rlimit noCore {0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        SetLogToStderr(false);
        if (!OpenLogFile(logPath))
            _exit(98);
        TCrashDumpWriter::Install("qzplayer");
        TCrashDumpWriter::SetFolder(dumpFolder);
        Crash(kind);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

// The report's frames start at the crashing instruction, the one the header names.
std::string FirstFrame(const std::string& dump)
{
    size_t start = dump.find("\nbacktrace:\n");
    if (start == std::string::npos)
        return "";
    start += 12;
    return dump.substr(start, dump.find('\n', start) - start);
}

std::string HeaderValue(const std::string& dump, const std::string& name)
{
    size_t start = dump.find("\n" + name + ": ");
    if (start == std::string::npos)
        return "";
    start += name.size() + 3;
    return dump.substr(start, dump.find('\n', start) - start);
}

TEST(CrashDumpWriter, ChildCrashWritesTheReportLogsAndDiesOfItsSignal)
{
    struct TCase {
        const char* name;
        TCrash kind;
        int signal;
        const char* detail; // a line the report must hold
    } cases[] = {
        {"null pointer write", eNullWrite, SIGSEGV, "fault address: 0x0\n"},
        {"stack overflow on the alternate stack", eStackOverflow, SIGSEGV, "signal: 11 (SIGSEGV)\n"},
        {"illegal instruction", eTrap, SIGILL, "signal: 4 (SIGILL)\n"},
        {"abort", eAbort, SIGABRT, "signal: 6 (SIGABRT)\n"},
        {"uncaught exception", eUncaught, SIGABRT, "reason: uncaught exception: boom in the child\n"},
        {"bus error", eRaiseBus, SIGBUS, "signal: 7 (SIGBUS)\n"},
        {"arithmetic error", eRaiseFpe, SIGFPE, "signal: 8 (SIGFPE)\n"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TTempFolder folder;
        int status = CrashInChild(c.kind, folder.Path(), folder / "messages.log");
        ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << status;
        EXPECT_EQ(WTERMSIG(status), c.signal);

        std::string dump = folder.Read("qzplayer.dmp");
        EXPECT_EQ(dump.rfind("qzplayer crash report\n", 0), 0u) << dump.substr(0, 200);
        for (const char* part : {"Executable: Quistralen 3.6 (Build date: Dec 20 2011, Build 1141)\n", "process: ",
                                 "thread: ", "\nbacktrace:\n", "\nmemory map:\n", "[stack]", c.detail})
            EXPECT_NE(dump.find(part), std::string::npos) << part;
        std::string ip = HeaderValue(dump, "instruction pointer");
        EXPECT_FALSE(ip.empty());
        EXPECT_TRUE(FirstFrame(dump).ends_with("[" + ip + "]")) << FirstFrame(dump);

        std::string log = folder.Read("messages.log");
        EXPECT_NE(log.find("Error: Abnormal program termination. Saved dump file to '" + folder.Path() +
                           "qzplayer.dmp'\n"),
                  std::string::npos)
            << log;
        EXPECT_NE(log.find("Error: Executable: Quistralen 3.6 (Build date: Dec 20 2011, Build 1141)\n"),
                  std::string::npos);
    }
}

// Whatever state the dying process is in, the report holds the signal, the address, the
// frames that can be read and then the memory map: a module unloaded under the frames
// (the unwinder would fault on them), a crash inside the unwinder that leaves its lock
// held (the report's unwinding would wait for it for ever), and another thread crashing
// while the report is written.
TEST(CrashDumpWriter, TheReportIsWholeWhereTheStackCannotBeUnwound)
{
    // Where the broken table's description puts its common part.
    const uintptr_t brokenCommonPart = reinterpret_cast<uintptr_t>(&g_BrokenFrameTable[1]) - g_BrokenFrameTable[1];
    struct TCase {
        const char* name;
        TCrash kind;
        uintptr_t fault; // the fault address lies at most 15 bytes past this
        const char* note; // what the report says about the unwinding
    } cases[] = {
        {"in the exit handlers, below an unloaded module", eInExitHandlersAfterAnUnload, 0,
         "(unwinding stopped: it met memory that cannot be read)\n"},
        {"inside the unwinder, which holds its lock", eInsideTheUnwinder, brokenCommonPart,
         "(unwinding stopped: it made no progress within 2 seconds (a lock it needs is held))\n"},
        {"inside the unwinder, and in another thread meanwhile", eInsideTheUnwinderThenInAnotherThread,
         brokenCommonPart, "(unwinding stopped: it made no progress within 2 seconds (a lock it needs is held))\n"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TTempFolder folder;
        int status = CrashInChild(c.kind, folder.Path(), folder / "messages.log");
        ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << status;
        EXPECT_EQ(WTERMSIG(status), SIGSEGV);

        std::string dump = folder.Read("qzplayer.dmp");
        EXPECT_EQ(dump.rfind("qzplayer crash report\n", 0), 0u) << dump.substr(0, 200);
        EXPECT_NE(dump.find("\nsignal: 11 (SIGSEGV)\n"), std::string::npos) << dump.substr(0, 400);
        uintptr_t fault = std::strtoull(HeaderValue(dump, "fault address").c_str(), nullptr, 16);
        EXPECT_LT(fault - c.fault, 16u) << std::hex << fault;
        std::string ip = HeaderValue(dump, "instruction pointer");
        ASSERT_FALSE(ip.empty()) << dump.substr(0, 400);
        EXPECT_TRUE(FirstFrame(dump).ends_with("[" + ip + "]")) << FirstFrame(dump);
        size_t note = dump.find(c.note);
        size_t map = dump.find("\nmemory map:\n");
        EXPECT_NE(note, std::string::npos) << dump.substr(0, 3000);
        ASSERT_NE(map, std::string::npos) << dump.substr(0, 3000);
        EXPECT_LT(note, map);
        EXPECT_NE(dump.find("[stack]", map), std::string::npos);
        EXPECT_EQ(dump.back(), '\n');

        std::string log = folder.Read("messages.log");
        size_t saved = log.find("Error: Abnormal program termination. Saved dump file to '" + folder.Path() +
                                "qzplayer.dmp'\n");
        EXPECT_NE(saved, std::string::npos) << log;
        EXPECT_EQ(log.find("Abnormal program termination", log.find('\n', saved)), std::string::npos)
            << "one report: " << log;
    }
}

TEST(CrashDumpWriter, UnwritableFolderIsLoggedAndTheSignalStillEndsTheProcess)
{
    TTempFolder folder;
    std::string missing = folder / "no/such/folder/";
    int status = CrashInChild(eNullWrite, missing, folder / "messages.log");
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    EXPECT_NE(folder.Read("messages.log")
                  .find("Abnormal program termination. Failed to create dump file '" + missing + "qzplayer.dmp' (error 2)"),
              std::string::npos);
}

TEST(CrashDumpWriter, FolderTooLongForThePathIsRefused)
{
    std::string before = TCrashDumpWriter::GetDumpPath();
    EXPECT_FALSE(TCrashDumpWriter::SetFolder(std::string(5000, 'a') + "/"));
    EXPECT_EQ(TCrashDumpWriter::GetDumpPath(), before);
    EXPECT_TRUE(TCrashDumpWriter::SetFolder("/tmp/x/"));
    EXPECT_EQ(TCrashDumpWriter::GetDumpPath().rfind("/tmp/x/", 0), 0u);
}

} // namespace

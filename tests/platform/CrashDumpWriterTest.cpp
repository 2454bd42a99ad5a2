#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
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

enum TCrash { eNullWrite, eTrap, eAbort, eUncaught, eStackOverflow, eRaiseBus, eRaiseFpe };

// The crashes are deliberate: the undefined-behaviour checker must not catch them first.
[[noreturn]] __attribute__((no_sanitize("undefined"))) void Crash(TCrash kind)
{
    switch (kind) {
    case eNullWrite:
        *g_Null = 1;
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

        std::string log = folder.Read("messages.log");
        EXPECT_NE(log.find("Error: Abnormal program termination. Saved dump file to '" + folder.Path() +
                           "qzplayer.dmp'\n"),
                  std::string::npos)
            << log;
        EXPECT_NE(log.find("Error: Executable: Quistralen 3.6 (Build date: Dec 20 2011, Build 1141)\n"),
                  std::string::npos);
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

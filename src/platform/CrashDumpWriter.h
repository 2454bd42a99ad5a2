#pragma once
// The crash report: when the process dies of a fault (SIGSEGV, SIGBUS, SIGFPE, SIGILL),
// an abort or an uncaught exception, a text report "<name>.dmp" is written into the
// dump folder (the data folder once start-up knows it, else the working directory),
// the outcome is logged, and the signal's default action still ends the process.
//
// The report holds the signal, its code and fault address, the process and thread,
// the reason of a terminate, a backtrace and the memory map. The handler runs on an
// alternate stack (a stack overflow of the main thread is reported too) and uses
// async-signal-safe calls, save the unwinder and the symbol look-up, which run guarded:
// a fault in them or a lock they wait for stops them, and the report goes on.

#include <string>

class TCrashDumpWriter {
public:
    // Installs the handlers once per process; false (and nothing changed) when they are
    // already installed.
    static bool Install(const char* appName = "qzplayer");
    static bool IsInstalled();

    // The folder of the dump file: a path prefix ending with "/", or empty for the
    // working directory. A folder too long for the report's path buffer is refused.
    static bool SetFolder(const std::string& folder);
    static std::string GetDumpPath();
};

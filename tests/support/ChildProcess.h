#pragma once
// Runs a program as a child process with extra environment variables, in a given
// folder, its standard error (and, when a path is given, its standard output) written
// to a file.

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

class TChildProcess {
public:
    TChildProcess(std::vector<std::string> argv, std::vector<std::pair<std::string, std::string>> env,
                  const std::string& folder, const std::string& stderrPath, const std::string& stdoutPath = "")
    {
        m_Pid = fork();
        if (m_Pid != 0)
            return;
        for (const auto& [name, value] : env)
            setenv(name.c_str(), value.c_str(), 1);
        if (chdir(folder.c_str()) != 0)
            _exit(120);
        int err = open(stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (err >= 0) {
            dup2(err, STDERR_FILENO);
            close(err);
        }
        if (!stdoutPath.empty()) {
            int out = open(stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (out >= 0) {
                dup2(out, STDOUT_FILENO);
                close(out);
            }
        }
        std::vector<char*> args;
        for (std::string& a : argv)
            args.push_back(a.data());
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(121);
    }
    ~TChildProcess()
    {
        if (m_Pid > 0 && !m_Done) {
            kill(m_Pid, SIGKILL);
            Wait();
        }
    }

    void Signal(int sig) { kill(m_Pid, sig); }
    pid_t Pid() const { return m_Pid; }
    // The wait status once the child has ended.
    int Wait()
    {
        if (!m_Done) {
            waitpid(m_Pid, &m_Status, 0);
            m_Done = true;
        }
        return m_Status;
    }
    // True when the child has ended (without waiting).
    bool HasEnded()
    {
        if (!m_Done && waitpid(m_Pid, &m_Status, WNOHANG) == m_Pid)
            m_Done = true;
        return m_Done;
    }

private:
    pid_t m_Pid = -1;
    int m_Status = 0;
    bool m_Done = false;
};

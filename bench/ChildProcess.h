#pragma once
// A peer in a process of its own that stays up between rounds: lines go to its input
// and it answers each with one line, so that a benchmark can take turns with it and
// read the time it measured itself.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

extern char** environ;

class TChildProcess {
public:
    // Runs the program (looked up in PATH) with its arguments and one more environment
    // variable ("NAME=value"; none when empty).
    TChildProcess(const std::vector<std::string>& arguments, const std::string& variable = std::string())
    {
        int in[2], out[2];
        // The ends this process keeps are not inherited by children started later, so
        // each child sees the end of its input when this process closes it.
        if (arguments.empty() || pipe2(in, O_CLOEXEC) != 0)
            return;
        if (pipe2(out, O_CLOEXEC) != 0) {
            close(in[0]);
            close(in[1]);
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::string extra = variable;
        std::vector<char*> environment;
        for (char** entry = environ; *entry; ++entry)
            environment.push_back(*entry);
        if (!extra.empty())
            environment.push_back(extra.data());
        environment.push_back(nullptr);
        std::vector<std::string> copies = arguments;
        std::vector<char*> argv;
        for (std::string& argument : copies)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        bool spawned = posix_spawnp(&m_Pid, argv[0], &actions, nullptr, argv.data(), environment.data()) == 0;
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        m_Input = in[1];
        m_Output = out[0];
        if (!spawned)
            m_Pid = 0;
    }
    ~TChildProcess() { Finish(); }
    TChildProcess(const TChildProcess&) = delete;
    TChildProcess& operator=(const TChildProcess&) = delete;

    bool IsRunning() const { return m_Pid > 0; }

    // Sends a line (with its line feed) and reads the one-line answer.
    std::string Ask(const std::string& line)
    {
        if (m_Input < 0 || write(m_Input, line.data(), line.size()) != ssize_t(line.size()))
            return {};
        return ReadLine();
    }
    std::string ReadLine()
    {
        std::string answer;
        char c;
        while (m_Output >= 0 && read(m_Output, &c, 1) == 1 && c != '\n')
            answer += c;
        return answer;
    }
    // Closes its input and waits for it to end; true when it ended well.
    bool Finish()
    {
        if (m_Input >= 0)
            close(m_Input);
        m_Input = -1;
        bool ok = false;
        if (m_Pid > 0) {
            int status = 0;
            ok = waitpid(m_Pid, &status, 0) == m_Pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
        m_Pid = 0;
        if (m_Output >= 0)
            close(m_Output);
        m_Output = -1;
        return ok;
    }

private:
    pid_t m_Pid = 0;
    int m_Input = -1;
    int m_Output = -1;
};

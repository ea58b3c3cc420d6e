// The real program run from a scratch directory that holds links to it and its data.
#pragma once

#include "ScratchDir.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

// The program and what it needs, linked into a scratch directory that becomes its working
// directory; its single-instance lock lives there too, in an instance scope of its own, so other
// runs do not interfere.
class ProgramRun
{
public:
    ProgramRun()
    {
        for (const char* name : {"vandrel", "game.so", "libplatform.so", "Data", "data"})
            std::filesystem::create_symlink(std::string(VANDREL_BIN_DIR) + "/" + name, m_dir / name);
        std::filesystem::create_directory(m_dir / "run");
    }

    // Runs the program to its end; the exit code, or -1 when it had to be stopped.
    int Run(const std::vector<std::string>& args, std::chrono::seconds limit = std::chrono::seconds(60))
    {
        if (!Start(args))
            return -2;
        return Wait(limit);
    }

    // Starts the program without waiting for it.
    bool Start(const std::vector<std::string>& args)
    {
        const std::string program = m_dir / "vandrel";
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);

        std::vector<std::string> env{"XDG_RUNTIME_DIR=" + (m_dir / "run"), "CI=1",
                                     "VANDREL_INSTANCE_SCOPE=" + std::filesystem::path(m_dir.Path()).filename().string()};
        for (char** e = environ; *e; ++e)
        {
            const std::string entry = *e;
            if (entry.rfind("XDG_RUNTIME_DIR=", 0) != 0 && entry.rfind("CI=", 0) != 0 &&
                entry.rfind("VANDREL_INSTANCE_SCOPE=", 0) != 0)
                env.push_back(entry);
        }
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);

        // The program ends with the test, however the test ends.
        const pid_t parent = getpid();
        m_pid = fork();
        if (m_pid == 0)
        {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() == parent)
                execve(program.c_str(), argv.data(), envp.data());
            _exit(127);
        }
        if (m_pid < 0)
            m_pid = 0;
        return m_pid > 0;
    }

    // Waits for the started program to end; the exit code, or -1 when it had to be stopped.
    int Wait(std::chrono::seconds limit)
    {
        const pid_t pid = m_pid;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        int status = 0;
        while (waitpid(pid, &status, WNOHANG) == 0)
        {
            if (std::chrono::steady_clock::now() > deadline)
            {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    pid_t Pid() const { return m_pid; }
    void Write(const std::string& name, const std::string& bytes) const { m_dir.Write(name, bytes); }
    std::string Path(const std::string& name) const { return m_dir / name; }

    std::string Read(const std::string& name) const
    {
        std::ifstream in(m_dir / name, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    ScratchDir m_dir;
    pid_t m_pid = 0;
};

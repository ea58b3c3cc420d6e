// Running the real program in integration tests (label e2e, under the virtual display that
// scripts/xvfb.sh provides):
//   EngineE2e::ProgramSandbox box;                    // a program directory of its own: links to vandrel, its
//                                          // libraries, Data and game.so (or another game library)
//   ProgramRun run(box, {"/map", "x"});    // started from another directory
//   ASSERT_TRUE(run.WaitForLog("game loaded"));
//   std::string window = FindWindowOf(run.Pid(), "Vandrel");
//   run.Signal(SIGTERM); EXPECT_EQ(run.WaitExit(), 0);
// Each sandbox has its own session directory (XDG_RUNTIME_DIR) and instance scope
// (VANDREL_INSTANCE_SCOPE), so tests that run in parallel are not each other's "second instance"; the child runs with CI set (no blocking message boxes), the
// null sound output and the dummy audio driver.
#pragma once

#include "ScratchDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace EngineE2e
{
class ProgramSandbox
{
public:
    // gameLibrary: the file linked as game.so; empty for none.
    explicit ProgramSandbox(const std::string& gameLibrary = std::string(VANDREL_BIN_DIR) + "/game.so")
    {
        namespace fs = std::filesystem;
        const std::string bin = VANDREL_BIN_DIR;
        m_bin = m_dir.MakeDir("bin");
        m_elsewhere = m_dir.MakeDir("elsewhere");
        m_runtime = m_dir.MakeDir("session");
        m_scope = fs::path(m_dir.Path()).filename().string();
        for (const auto& entry : fs::directory_iterator(bin))
        {
            const std::string name = entry.path().filename().string();
            if (name == "vandrel" || name == "Data" || name == "data" || name.rfind("libplatform", 0) == 0)
                fs::create_symlink(entry.path(), m_bin + "/" + name);
        }
        if (!gameLibrary.empty())
            fs::create_symlink(gameLibrary, m_bin + "/game.so");
    }

    const std::string& Bin() const { return m_bin; }
    const std::string& Elsewhere() const { return m_elsewhere; }
    const std::string& Session() const { return m_runtime; }
    // The instance scope of the sandbox's runs: the copies of one sandbox meet, no others do.
    const std::string& Scope() const { return m_scope; }
    // Runs of this sandbox meet the other sandbox's runs as copies of one user session.
    void ShareSessionWith(const ProgramSandbox& other)
    {
        m_runtime = other.m_runtime;
        m_scope = other.m_scope;
    }
    std::string Log() const { return ReadFileBytes(m_bin + "/vandrel.log"); }
    std::string Ini() const { return ReadFileBytes(m_bin + "/vandrel.ini"); }
    void WriteIni(const std::string& text) const { m_dir.Write("bin/vandrel.ini", text); }

private:
    ScratchDir m_dir;
    std::string m_bin, m_elsewhere, m_runtime, m_scope;
};

class ProgramRun
{
public:
    // env: variables set after the defaults, e.g. another sound output.
    ProgramRun(const ProgramSandbox& box, const std::vector<std::string>& args = {},
               const std::vector<std::pair<std::string, std::string>>& env = {})
        : m_box(box)
    {
        m_output = box.Session() + "/output-" + std::to_string(s_runs++) + ".txt";
        const std::string program = box.Bin() + "/vandrel";
        const pid_t parent = getpid();
        m_pid = fork();
        if (m_pid == 0)
        {
            // The program ends with the test, however the test ends.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent)
                _exit(127);
            // As started from a terminal, whatever the test's own start ignores (a shell's
            // background job ignores SIGINT, and so would the program).
            signal(SIGINT, SIG_DFL);
            signal(SIGQUIT, SIG_DFL);
            if (chdir(box.Elsewhere().c_str()) != 0)
                _exit(127);
            setenv("XDG_RUNTIME_DIR", box.Session().c_str(), 1);
            setenv("VANDREL_INSTANCE_SCOPE", box.Scope().c_str(), 1);
            setenv("CI", "1", 1);
            setenv("ALSOFT_DRIVERS", "null", 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            for (const auto& [name, value] : env)
                setenv(name.c_str(), value.c_str(), 1);
            FILE* out = std::fopen(m_output.c_str(), "w");
            if (out)
            {
                dup2(fileno(out), 1);
                dup2(fileno(out), 2);
            }
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>(program.c_str()));
            for (const std::string& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
    }

    ~ProgramRun()
    {
        if (m_pid > 0 && !m_exited)
        {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }

    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    pid_t Pid() const { return m_pid; }
    // What the program wrote to its real output and error descriptors (outside the log).
    std::string Output() const { return ReadFileBytes(m_output); }

    // True once the log holds text; false after the timeout or when the program ended without it.
    bool WaitForLog(const std::string& text, double seconds = 60.0)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end)
        {
            if (m_box.Log().find(text) != std::string::npos)
                return true;
            if (Exited())
                return m_box.Log().find(text) != std::string::npos;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    void Signal(int sig) { kill(m_pid, sig); }

    // The exit code; 128 + the signal when one ended it; -1 after the timeout (then killed).
    int WaitExit(double seconds = 60.0)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!Exited())
        {
            if (std::chrono::steady_clock::now() > end)
            {
                kill(m_pid, SIGKILL);
                waitpid(m_pid, nullptr, 0);
                m_exited = true;
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return m_code;
    }

    bool Exited()
    {
        if (m_exited)
            return true;
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) == m_pid)
        {
            m_exited = true;
            m_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        return m_exited;
    }

private:
    const ProgramSandbox& m_box;
    std::string m_output;
    pid_t m_pid = -1;
    bool m_exited = false;
    int m_code = -1;
    static inline int s_runs = 0;
};

// Output of a shell command.
inline std::string RunCommand(const std::string& command)
{
    std::string out;
    if (FILE* p = popen((command + " 2>/dev/null").c_str(), "r"))
    {
        char buffer[512];
        while (size_t n = std::fread(buffer, 1, sizeof buffer, p))
            out.append(buffer, n);
        pclose(p);
    }
    return out;
}

// The X window id (decimal, as xdotool prints it) of the process's visible window named name;
// empty after the timeout.
inline std::string FindWindowOf(pid_t pid, const std::string& name, double seconds = 60.0)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end)
    {
        std::istringstream ids(RunCommand("xdotool search --onlyvisible --pid " + std::to_string(pid) + " --name '^" +
                                          name + "$'"));
        std::string id;
        if (ids >> id)
            return id;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // What the display holds instead, for the failure's message.
    const char* display = std::getenv("DISPLAY");
    std::cerr << "no visible window '" << name << "' of process " << pid << " on display "
              << (display ? display : "(none)") << " after " << seconds << " s; its windows:\n"
              << RunCommand("xwininfo -root -tree") << std::endl;
    return std::string();
}

inline std::string WindowName(const std::string& window)
{
    std::string name = RunCommand("xdotool getwindowname " + window);
    while (!name.empty() && (name.back() == '\n' || name.back() == '\r'))
        name.pop_back();
    return name;
}

// The top-level windows of the display, bottom to top, as decimal ids (xwininfo lists them top
// first).
inline std::vector<unsigned long> StackingOrder()
{
    std::vector<unsigned long> ids;
    std::istringstream lines(RunCommand("xwininfo -root -children"));
    std::string line;
    while (std::getline(lines, line))
    {
        const size_t at = line.find("0x");
        if (at == std::string::npos || line.find("children") != std::string::npos || line.find("Root window") != std::string::npos ||
            line.find("Parent window") != std::string::npos)
            continue;
        ids.insert(ids.begin(), std::stoul(line.substr(at), nullptr, 16));
    }
    return ids;
}

// Position of a window in StackingOrder, -1 when absent.
inline int StackingIndex(unsigned long window)
{
    const std::vector<unsigned long> order = StackingOrder();
    for (size_t i = 0; i < order.size(); ++i)
        if (order[i] == window)
            return static_cast<int>(i);
    return -1;
}

}  // namespace EngineE2e

// Skips the test where there is no display to run on.
#ifndef REQUIRE_DISPLAY
#define REQUIRE_DISPLAY()                                      \
    do                                                         \
    {                                                          \
        const char* display = std::getenv("DISPLAY");          \
        if (!display || !*display)                             \
            GTEST_SKIP() << "no display (run under xvfb.sh)"; \
    } while (0)
#endif

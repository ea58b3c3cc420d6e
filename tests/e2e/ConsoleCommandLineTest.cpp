// The real program started with '/' commands on its command line: they run through the console, in
// order, at the end of the game's initialisation.
#include "ScratchDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
    // The program and what it needs, linked into a scratch directory that becomes its working
    // directory; its single-instance lock lives there too, so other runs do not interfere.
    class ProgramRun
    {
    public:
        ProgramRun()
        {
            for (const char* name : {"vandrel", "game.so", "libplatform.so", "Data"})
                std::filesystem::create_symlink(std::string(VANDREL_BIN_DIR) + "/" + name, m_dir / name);
            std::filesystem::create_directory(m_dir / "run");
        }

        // Runs the program to its end; the exit code, or -1 when it had to be stopped.
        int Run(const std::vector<std::string>& args, std::chrono::seconds limit = std::chrono::seconds(60))
        {
            const std::string program = m_dir / "vandrel";
            std::vector<char*> argv{const_cast<char*>(program.c_str())};
            for (const std::string& arg : args)
                argv.push_back(const_cast<char*>(arg.c_str()));
            argv.push_back(nullptr);

            std::vector<std::string> env{"XDG_RUNTIME_DIR=" + (m_dir / "run"), "CI=1"};
            for (char** e = environ; *e; ++e)
                if (std::string(*e).rfind("XDG_RUNTIME_DIR=", 0) != 0 && std::string(*e).rfind("CI=", 0) != 0)
                    env.push_back(*e);
            std::vector<char*> envp;
            for (std::string& e : env)
                envp.push_back(e.data());
            envp.push_back(nullptr);

            pid_t pid = 0;
            if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0)
                return -2;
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

        std::string Read(const std::string& name) const
        {
            std::ifstream in(m_dir / name, std::ios::binary);
            std::ostringstream text;
            text << in.rdbuf();
            return text.str();
        }

    private:
        ScratchDir m_dir;
    };

    TEST(ConsoleCommandLine, CommandsRunInOrderAtTheEndOfTheGamesInitialisation)
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs a display";
        ProgramRun run;
        // "c_frac" and "map" refuse their arguments on the error stream, so the log shows the order;
        // "fps" leaves its mark in the settings file and "quit" ends the run.
        EXPECT_EQ(run.Run({"ignored", "words", "/c_frac", "first", "/map", "two", "words", "/fps", "/quit", "extra"}), 0);

        const std::string log = run.Read("vandrel.log");
        const size_t first = log.find("Bad token: first\n");
        const size_t second = log.find("Bad token: two words\n");
        const size_t loaded = log.find("game loaded\n");
        ASSERT_NE(first, std::string::npos) << log;
        ASSERT_NE(second, std::string::npos) << log;
        ASSERT_NE(loaded, std::string::npos) << log;
        EXPECT_LT(first, second);
        EXPECT_LT(second, loaded);
        EXPECT_EQ(log.find("ignored"), std::string::npos) << log;
        EXPECT_NE(run.Read("vandrel.ini").find("ShowFPS=1"), std::string::npos);
    }

    TEST(ConsoleCommandLine, WithoutCommandsNothingRuns)
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs a display";
        ProgramRun run;
        // Only "quit" runs; the words before it are no command.
        EXPECT_EQ(run.Run({"fps", "c_frac", "x", "/quit"}), 0);
        EXPECT_EQ(run.Read("vandrel.log").find("Bad token"), std::string::npos);
        EXPECT_NE(run.Read("vandrel.ini").find("ShowFPS=0"), std::string::npos);
    }
}

// The real program started with '/' commands on its command line: they run through the console, in
// order, at the end of the game's initialisation.
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{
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

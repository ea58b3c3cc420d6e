#include "ConsoleTestSupport.h"
#include "ScratchDir.h"
#include "console/Console.h"
#include "core/DebugStreamBuf.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

using namespace Vandrel;
using Rows = std::vector<std::string>;

namespace
{
    // g_Console for the life of the object; null again afterwards.
    struct ConsoleGlobal
    {
        ~ConsoleGlobal() { g_Console = nullptr; }
    };

    TEST(ConsoleLog, HeldBackTextReachesTheConsoleInOrder)
    {
        ScratchDir dir;
        const std::string logPath = dir / "vandrel.log";
        ConsoleGlobal global;
        DebugStreamBuf log(logPath.c_str());
        std::ostream out(&log);

        out << "first line" << std::endl;
        out << "second " << std::flush;
        out << "part\n" << std::flush;
        EXPECT_STREQ(log.GetHeld(), "first line\nsecond part\n");

        ConsoleSettings settings{0.5f, 300, "}", "pics/conback.bmp", "fonts/cgmono.qjvfont", 0xFFFFFFFF};
        std::unique_ptr<Console> console(new Console(&settings));
        g_Console = console.get();
        // Nothing arrives before the next chunk.
        EXPECT_EQ(ConsoleTest::PrintedRows(*console), Rows{});

        out << "third" << std::endl;
        EXPECT_EQ(ConsoleTest::PrintedRows(*console), (Rows{"first line", "second part", "third"}));
        EXPECT_STREQ(log.GetHeld(), "");
        out << "fourth" << std::endl;
        EXPECT_EQ(ConsoleTest::NewestRows(*console, 2), (Rows{"third", "fourth"}));

        // Once the console is deleted the global still points at it; the text goes to the file only.
        console.reset();
        out << "after the console" << std::endl;
        EXPECT_STREQ(log.GetHeld(), "");
        EXPECT_EQ(ReadFileBytes(logPath), "first line\nsecond part\nthird\nfourth\nafter the console\n");
    }
}

/*
 * Loads levels by name from a scratch directory mounted as an archive, covering how a name becomes
 * a path, the fallback to a default level, and the state after a failed load. Each valid file
 * carries its own text in the world entity's message key, and reading that back shows which file
 * was opened.
 */
#include "Levels.h"

#include "EntParser.h"
#include "ScratchDir.h"

#include "Exception.h"
#include "filesystem/FileSystem.h"

#include <gtest/gtest.h>

#include <string>

using namespace Vandrel;
using namespace WorldTest;

namespace
{
    std::string LevelBytes(const char* worldName)
    {
        TestBsp::Writer w = RoomLevel().Build();
        w.entities = std::string("{\n\"classname\" \"worldspawn\"\n\"message\" \"") + worldName + "\"\n}\n";
        const auto bytes = w.Write();
        return std::string(bytes.begin(), bytes.end());
    }

    String Message(const BspLevel& level)
    {
        const String text = level.GetEntities();
        EntParser parser(text);
        String message;
        parser.GetValue(&message, "message", String("none"));
        return message;
    }
}

TEST(BspFileLoad, NamesAndTheDefaultLevel)
{
    ScratchDir dir;
    dir.Write("maps/base1.bsp", LevelBytes("base1"));
    dir.Write("maps/newmap.bsp", LevelBytes("newmap"));
    // This shares its file name with maps/base1.bsp but not its message, so a lookup in the wrong
    // directory shows up as a mismatch.
    dir.Write("base1.bsp", LevelBytes("top"));
    FileSystem fs;
    fs.AddArchive(dir.Path().c_str());

    struct Case { const char* name; const char* loaded; const char* warning; } cases[] = {
        {"base1", "base1", ""},
        {"maps/base1.bsp", "base1", ""},
        {"MAPS/Base1.BSP", "base1", ""},
        {"base1.bsp", "top", ""},   // a name with an extension is used unchanged
        {"xyz", "newmap", "Could not find level maps/xyz.bsp\n"},
    };
    for (const Case& c : cases)
    {
        BspLevel level;
        testing::internal::CaptureStderr();
        level.Load(c.name, fs);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.warning) << c.name;
        EXPECT_TRUE(level.IsLoaded()) << c.name;
        EXPECT_STREQ(Message(level), c.loaded) << c.name;
    }
}

TEST(BspFileLoad, FailuresLeaveNoLevel)
{
    ScratchDir dir;
    dir.Write("maps/good.bsp", LevelBytes("good"));
    std::string broken = LevelBytes("broken");
    // Byte 4 is the low byte of the little-endian version after the four-byte ID, so 38 becomes 39
    // and nothing else changes.
    broken[4] = 39;   // version
    dir.Write("maps/broken.bsp", broken);
    dir.Write("maps/short.bsp", "IBSP");
    dir.Write("maps/empty.bsp", "");
    FileSystem fs;
    fs.AddArchive(dir.Path().c_str());

    // No maps/newmap.bsp exists here, so the fallback for missing fails too.
    struct Case { const char* name; const char* error; } cases[] = {
        {"missing", "Could not find default level maps/newmap.bsp\n"},
        {"broken", "maps/broken.bsp has version 39, but 38 was expected.\n"},
        {"short", "maps/short.bsp is too short for a level header (4 bytes)."},
        {"empty", "maps/empty.bsp is too short for a level header (0 bytes)."},
    };
    for (const Case& c : cases)
    {
        BspLevel level;
        // A good level is loaded first so that the checks after the failure show it was dropped.
        level.Load("good", fs);
        ASSERT_TRUE(level.IsLoaded());
        testing::internal::CaptureStderr();
        try
        {
            level.Load(c.name, fs);
            ADD_FAILURE() << c.name;
        }
        catch (const Exception& e)
        {
            // rfind from position 0 is a prefix test, so the exception may carry more text after
            // the expected part.
            EXPECT_EQ(std::string(e.what()).rfind(c.error, 0), 0u) << e.what();
        }
        testing::internal::GetCapturedStderr();
        EXPECT_FALSE(level.IsLoaded()) << c.name;
        EXPECT_EQ(level.GetNodeCount(), 0) << c.name;
    }
}

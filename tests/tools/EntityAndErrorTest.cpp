/*
 * Feeds small maps built in code to the level compiler and checks both what it produces and how it
 * refuses bad input. Good maps go through Compile, which reads the output back for inspection; bad
 * ones go through ErrorOf, which turns the thrown error into text to search. Most good maps start
 * from RoomWith, whose fixed entity order determines the block and model indices the tests use.
 * The last test also goes through real files, to see what a failed compile leaves on disk.
 */
#include "BspTestReader.h"
#include "Compiler.h"
#include "MapText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>

using namespace MapText;
using BspTest::V3;

namespace
{
    BspTest::Level Compile(const std::string& map)
    {
        BspTest::Level level;
        EXPECT_TRUE(level.Load(LevelCompiler::CompileMap(map, "test.map"))) << level.error;
        return level;
    }

    // Only CompileError is caught, so any other exception still fails the test. A map that wrongly
    // compiles returns a text that matches none of the expected messages, which makes the failure
    // easy to read.
    std::string ErrorOf(const std::string& map)
    {
        try
        {
            LevelCompiler::CompileMap(map, "bad.map");
        }
        catch (const LevelCompiler::CompileError& e)
        {
            return e.what();
        }
        return "(compiled without error)";
    }

    // The extra entities come last, after the world, the player start and the light. The first of
    // them is therefore entity block 3 and, if it has brushes, model 1; changing this order breaks
    // the indices in the tests.
    std::string RoomWith(const std::string& entities)
    {
        return World(Hollow(-256, -256, 0, 256, 256, 256)) + PlayerStart(0, 0, 24) + Light(0, 0, 200) + entities;
    }

    std::string Door()
    {
        return Entity({{"classname", "func_door"}, {"name", "door1"}, {"angle", "-1"}, {"uses", "0"}},
                      Box(100, -32, 0, 116, 32, 128, Options{"base/door"}));
    }

    // The target repeats the name given in Door, and its box reaches x 64 at most, short of the
    // door at x 100.
    std::string Trigger()
    {
        return Entity({{"classname", "doortrigger"}, {"target", "door1"}},
                      Box(-64, -64, 0, 64, 64, 64, Options{"base/trigger", 0x80}));
    }
}

TEST(LevelCompilerEntities, BrushEntityIsItsOwnModelWithItsPlanes)
{
    BspTest::Level level = Compile(RoomWith(Door() + Trigger()));
    // Model 0 is the world, followed by the brush entities in source order: the door is 1 and the
    // trigger 2.
    ASSERT_EQ(level.models.size(), 3u);
    const BspTest::Model& door = level.models[1];
    EXPECT_FLOAT_EQ(door.mins.x, 100);
    EXPECT_FLOAT_EQ(door.maxs.x, 116);
    EXPECT_FLOAT_EQ(door.mins.y, -32);
    EXPECT_FLOAT_EQ(door.maxs.z, 128);
    EXPECT_EQ(door.numFaces, 6 * 1) << "the door is drawn whole, on all six sides";
    EXPECT_GT(door.headNode, 0);

    std::vector<std::vector<float>> planes = level.BrushModelPlanes(1);
    ASSERT_EQ(planes.size(), 6u);
    // Every corner of the door lies on or behind every plane, and each plane touches it.
    for (const auto& p : planes)
    {
        // Starts far below any real distance, so the first corner replaces it and the final value
        // is the corner nearest to the plane's front.
        float worst = -1e9;
        for (float x : {100.0f, 116.0f})
            for (float y : {-32.0f, 32.0f})
                for (float z : {0.0f, 128.0f})
                {
                    // Positive distances lie outside. For the door's face at x 116, with normal
                    // (1, 0, 0) and offset -116, corners at x 116 give 0 and those at x 100 give
                    // -16.
                    float d = p[0] * x + p[1] * y + p[2] * z + p[3];
                    EXPECT_LE(d, 0.001f);
                    worst = std::fmax(worst, d);
                }
        EXPECT_NEAR(worst, 0.0f, 0.001f);
    }

    // The world tree knows nothing of the door; its own tree blocks.
    EXPECT_EQ(level.Trace({0, 0, 64}, {200, 0, 64}, {0, 0, 0}).fraction, 1.0f);
    // The same line is traced again from the door's head node. It runs 200 units along x and meets
    // the door's near face at x 100, hence the fraction of one half.
    BspTest::TraceResult r = level.Trace({0, 0, 64}, {200, 0, 64}, {0, 0, 0}, door.headNode);
    EXPECT_NEAR(r.fraction, 0.5f, 0.002f);

    // The trigger is solid for traces but has nothing to draw.
    const BspTest::Model& trigger = level.models[2];
    EXPECT_EQ(trigger.numFaces, 0);
    // Falls from z 200 towards 0 and must stop at the trigger's top, at z 64, before reaching the
    // end.
    EXPECT_LT(level.Trace({0, 0, 200}, {0, 0, 0}, {0, 0, 0}, trigger.headNode).fraction, 1.0f);
    EXPECT_EQ(level.BrushModelPlanes(2).size(), 6u);
}

TEST(LevelCompilerEntities, EntityTextReadsBackLikeTheGameReadsIt)
{
    BspTest::Level level = Compile(RoomWith(Door() + Trigger()));
    const std::string& text = level.entities;
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.front(), '{');
    EXPECT_EQ(text.back(), '\n');
    std::vector<std::string> blocks = BspTest::Blocks(text);
    // In order: worldspawn, player start, light, door and trigger.
    ASSERT_EQ(blocks.size(), 5u);
    std::string v;
    ASSERT_TRUE(BspTest::Value(blocks[0], "classname", v));
    EXPECT_EQ(v, "worldspawn");
    ASSERT_TRUE(BspTest::Value(blocks[0], "sky", v));
    EXPECT_EQ(v, "default_");
    ASSERT_TRUE(BspTest::Value(blocks[1], "origin", v));
    EXPECT_EQ(v, "0 0 24");
    ASSERT_TRUE(BspTest::Value(blocks[3], "model", v));
    EXPECT_EQ(v, "*1");
    ASSERT_TRUE(BspTest::Value(blocks[3], "name", v));
    EXPECT_EQ(v, "door1");
    ASSERT_TRUE(BspTest::Value(blocks[4], "model", v));
    EXPECT_EQ(v, "*2");
    // The trigger was given no speed, so the lookup must fail rather than find a value in another
    // block.
    EXPECT_FALSE(BspTest::Value(blocks[4], "speed", v));
    // Every block ends with '}' in the first column and nothing is indented.
    size_t lines = 0;
    // The step relies on the text ending in a newline: the last find then returns size - 1 and p
    // becomes size, which ends the loop. With no newline left, npos + 1 would wrap to 0.
    for (size_t p = 0; p < text.size(); p = text.find('\n', p) + 1, ++lines)
    {
        char c = text[p];
        EXPECT_TRUE(c == '{' || c == '}' || c == '"') << "line " << lines;
    }
}

TEST(LevelCompilerErrors, MalformedSourcesNameTheLine)
{
    const std::string room = World(Hollow(-256, -256, 0, 256, 256, 256));
    struct Case { std::string map; std::string expect; };
    const std::string degenerate =
        "{\n\"classname\" \"worldspawn\"\n{\n"
        "( 0 0 0 ) ( 1 1 1 ) ( 2 2 2 ) base/wall 0 0 0 1 1\n"
        "( 0 0 0 ) ( 0 1 0 ) ( 1 0 0 ) base/wall 0 0 0 1 1\n}\n}\n";
    // Four faces bound z and x between 0 and 64, but nothing bounds y, so the brush runs on
    // without end.
    const std::string open =
        "{\n\"classname\" \"worldspawn\"\n{\n"
        "( 0 64 64 ) ( 64 64 64 ) ( 64 0 64 ) base/wall 0 0 0 1 1\n"
        "( 0 0 0 ) ( 64 0 0 ) ( 64 64 0 ) base/wall 0 0 0 1 1\n"
        "( 64 0 64 ) ( 64 64 64 ) ( 64 64 0 ) base/wall 0 0 0 1 1\n"
        "( 0 64 64 ) ( 0 0 64 ) ( 0 0 0 ) base/wall 0 0 0 1 1\n}\n}\n";
    // The third face lies outside the box the others enclose.
    const std::string notConvex =
        "{\n\"classname\" \"worldspawn\"\n{\n"
        "( 0 64 64 ) ( 64 64 64 ) ( 64 0 64 ) base/wall 0 0 0 1 1\n"
        "( 0 0 0 ) ( 64 0 0 ) ( 64 64 0 ) base/wall 0 0 0 1 1\n"
        "( 200 0 64 ) ( 200 64 64 ) ( 200 64 0 ) base/wall 0 0 0 1 1\n"
        "( 64 0 64 ) ( 64 64 64 ) ( 64 64 0 ) base/wall 0 0 0 1 1\n"
        "( 0 64 64 ) ( 0 0 64 ) ( 0 0 0 ) base/wall 0 0 0 1 1\n"
        "( 64 64 64 ) ( 0 64 64 ) ( 0 64 0 ) base/wall 0 0 0 1 1\n"
        "( 0 0 64 ) ( 64 0 64 ) ( 64 0 0 ) base/wall 0 0 0 1 1\n}\n}\n";
    const Case cases[] = {
        {"{\n\"classname\" \"worldspawn\"\n{\n( 0 0 0 ) ( 0 1 0 ) ( 1 0 0 ) base/wall 0 0 0 1 1\n", "bad.map:3: brush is not closed"},
        {degenerate, "bad.map:4: degenerate plane"},
        {open, "bad.map:3: brush is not closed"},
        {notConvex, "bad.map:6: brush is not convex"},
        {"{\n\"classname\" \"worldspawn\"\n{\n( 0 0 0 ) ( 0 1 0 ) ( 1 0 ) base/wall 0 0 0 1 1\n}\n}\n", "bad.map:4: expected a coordinate"},
        {"{\n\"classname\" \"worldspawn\"\n{\n( 0 0 0 ) ( 0 1 0 ) ( 1 0 0 ) base/wall 0 0 x 1 1\n}\n}\n", "bad.map:4: expected the texture rotation"},
        {"{\n\"classname\" \"worldspawn\"\n\"sky\"\n}\n", "bad.map:3: key \"sky\" has no quoted value"},
        {"{\n\"classname\" \"worldspawn\"\n\"sky\" \"open\n}\n", "bad.map:3: unterminated quoted string"},
        {"{\n\"classname\" \"worldspawn\"\n", "bad.map:1: entity is not closed"},
        {"{\n\"classname\" \"light\"\n}\n", "bad.map:1: the first entity must be \"worldspawn\""},
        {room, "no point entity"},
        {"{\n\"classname\" \"worldspawn\"\n}\n", "has no brushes"},
        {"{\n\"classname\" \"worldspawn\"\n{\n( 0 0 0 ) ( 0 1 0 ) ( 1 0 0 ) base/wall 0 0 0 1 1 1e10 0 0\n}\n}\n",
         "bad.map:4: the contents 1e10 lies outside the 32-bit range"},
        {"{\n\"classname\" \"worldspawn\"\n{\n( 0 0 0 ) ( 0 1 0 ) ( 1 0 0 ) base/wall 0 0 0 1 1\n"
         "( 0 0 0 ) ( 0 1 0 ) ( 1 0 0 ) base/wall 0 0 0 1 1 0 -2147483649 0\n}\n}\n",
         "bad.map:5: the surface flags -2147483649 lies outside the 32-bit range"},
        {"{\n\"classname\" \"worldspawn\"\n{\n( 0 0 0 ) ( 0 1 0 ) ( 1 0 0 ) base/wall 0 0 0 1 1 0 0 4294967296\n}\n}\n",
         "bad.map:4: the surface value 4294967296 lies outside the 32-bit range"},
    };
    // A substring search, so a message may carry more text around the expected part.
    for (const Case& c : cases)
        EXPECT_NE(ErrorOf(c.map).find(c.expect), std::string::npos) << ErrorOf(c.map) << "\nexpected: " << c.expect;
}

TEST(LevelCompilerErrors, SurfaceNumbersAtTheEdgesOfTheRangeAreKept)
{
    // The floor's faces carry the lowest signed and the highest unsigned 32-bit numbers.
    std::string map = RoomWith("");
    const std::string plain = "base/floor 0 0 0 1 1\n";
    // A replaced line no longer matches plain, because a space follows its last 1 where plain has
    // the newline. The search can therefore go on from at + 1 without changing a face twice.
    for (size_t at = map.find(plain); at != std::string::npos; at = map.find(plain, at + 1))
        map.replace(at, plain.size(), "base/floor 0 0 0 1 1 0 -2147483648 4294967295\n");
    const BspTest::Level level = Compile(map);
    bool found = false;
    for (const BspTest::TexInfo& t : level.texInfos)
        if (std::string(t.texture) == "base/floor")
        {
            found = true;
            // The fields are read as signed 32-bit numbers: the lowest one comes back unchanged,
            // and 4294967295, with all 32 bits set, comes back as -1.
            EXPECT_EQ(t.flags, INT32_MIN);
            EXPECT_EQ(t.value, -1);
        }
    EXPECT_TRUE(found);
}

// The message must name the entity and its position, so that a mapper can tell where the leak was
// reached from. The second half repeats the compile through files and then shows that a sealed
// room does get written.
TEST(LevelCompilerErrors, ALeakingRoomIsRefusedAndNothingIsWritten)
{
    // The east wall stops short of the ceiling: a gap 16 units high at z 240..256.
    std::string walls = Box(-272, -272, -16, 272, 272, 0, Options{"base/floor"}) + Box(-272, -272, 256, 272, 272, 272) +
                        Box(-272, -272, 0, -256, 272, 256) + Box(256, -272, 0, 272, 272, 240) +
                        Box(-256, -272, 0, 256, -256, 256) + Box(-256, 256, 0, 256, 272, 256);
    std::string map = World(walls) + PlayerStart(0, 0, 24);
    std::string error = ErrorOf(map);
    EXPECT_NE(error.find("leak"), std::string::npos) << error;
    EXPECT_NE(error.find("info_player_start"), std::string::npos) << error;
    EXPECT_NE(error.find("(0 0 24)"), std::string::npos) << error;

    // The process id keeps test processes running at the same time out of each other's directory.
    auto dir = std::filesystem::temp_directory_path() / ("levelcompiler_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // The stream is a temporary that closes at the end of this statement, so the map is completely
    // on disk before CompileFile reads it.
    std::ofstream((dir / "leak.map").string()) << map;
    EXPECT_THROW(LevelCompiler::CompileFile((dir / "leak.map").string(), (dir / "leak.bsp").string()),
                 LevelCompiler::CompileError);
    EXPECT_FALSE(std::filesystem::exists(dir / "leak.bsp"));
    // The temporary name is checked as well, since a half-written file left beside the target
    // would also be a leftover.
    EXPECT_FALSE(std::filesystem::exists(dir / "leak.bsp.tmp"));

    std::ofstream((dir / "sealed.map").string()) << RoomWith({});
    LevelCompiler::CompileFile((dir / "sealed.map").string(), (dir / "sealed.bsp").string());
    // An EXPECT, so the directory is still removed below when the size is wrong.
    EXPECT_GT(std::filesystem::file_size(dir / "sealed.bsp"), 160u);
    std::filesystem::remove_all(dir);
}

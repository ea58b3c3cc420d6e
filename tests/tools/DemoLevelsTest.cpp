#include "BspTestReader.h"
#include "Compiler.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using BspTest::V3;

namespace
{
    BspTest::Level CompileDemo(const std::string& name, LevelCompiler::CompileStats& stats)
    {
        std::string path = std::string(VANDREL_SOURCE_DIR) + "/content/maps/" + name + ".map";
        std::ifstream in(path);
        EXPECT_TRUE(in) << path;
        std::stringstream text;
        text << in.rdbuf();
        BspTest::Level level;
        EXPECT_TRUE(level.Load(LevelCompiler::CompileMap(text.str(), path, &stats))) << level.error;
        return level;
    }

    V3 Origin(const std::string& block)
    {
        std::string v;
        V3 o;
        if (BspTest::Value(block, "origin", v)) std::istringstream(v) >> o.x >> o.y >> o.z;
        return o;
    }
}

TEST(DemoLevels, NewmapIsALitRoomWithAPlayerStart)
{
    LevelCompiler::CompileStats stats;
    BspTest::Level level = CompileDemo("newmap", stats);
    bool found = false;
    for (const std::string& block : BspTest::Blocks(level.entities))
    {
        std::string cls;
        BspTest::Value(block, "classname", cls);
        if (cls != "info_player_start") continue;
        found = true;
        V3 o = Origin(block);
        EXPECT_EQ(level.ContentsAt(o + V3{0, 0, 32}), 0);
        V3 light;
        ASSERT_TRUE(level.LightBelow(o + V3{0, 0, 32}, light));
        EXPECT_GT(light.x, 0.2f);
    }
    EXPECT_TRUE(found);
}

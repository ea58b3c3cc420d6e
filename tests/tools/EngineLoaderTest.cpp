// The demo levels and the compiler's output read by the engine's own level loader.
#include "Compiler.h"
#include "world/BspLevel.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

// Guards the format agreement between compiler and engine: the compiled bytes go straight from
// memory to the loader, with no file in between.
TEST(EngineLoader, LoadsEveryDemoLevel)
{
    for (const char* name : {"newmap", "tutorial", "technologymap"})
    {
        const std::string path = std::string(VANDREL_SOURCE_DIR) + "/content/maps/" + name + ".map";
        std::ifstream in(path);
        ASSERT_TRUE(in) << path;
        std::stringstream text;
        text << in.rdbuf();
        const auto bytes = LevelCompiler::CompileMap(text.str(), path, nullptr);
        Vandrel::BspLevel level;
        level.LoadFromMemory(String(name), bytes.data(), bytes.size());
        EXPECT_TRUE(level.IsLoaded()) << name;
        // The world counts as a model, so even a map without brush entities must report one. The
        // entity text is checked separately, since geometry could load without it.
        EXPECT_GE(level.GetModelCount(), 1) << name;
        EXPECT_NE(std::string(level.GetEntities().GetString()).find("info_player_start"), std::string::npos) << name;
    }
}

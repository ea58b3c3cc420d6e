// The engine's own console items on a whole engine made in this process (the recording device, the
// headless video driver, the null sound output, the game library and content of the build), each
// line run through the console as typed: the graphics variables against the settings in force, the
// read-only ones, the mode list and the draw-boxes flag.
#include "console/Console.h"
#include "core/Engine.h"
#include "graphics/Graphics.h"
#include "scene/BspSceneManager.h"
#include "platform/d3d9test.h"

#include "ConsoleTestSupport.h"
#include "ScratchDir.h"
#include "StreamCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace Vandrel;

namespace
{
    // Each test gets an Engine of its own, started in a scratch directory that links to the built
    // content. The tests type lines through Run and check the printed rows against the engine's
    // globals.
    class EngineCommands : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The skip returns from SetUp at once, but googletest still calls TearDown, which then
            // finds no engine and an empty m_oldDir.
            if (!VANDREL_CONTENT_BUILT)
                GTEST_SKIP() << "needs the content and game library of the build";
            // Both variables must be set before the Engine is constructed, since the libraries
            // read them when they start up.
            setenv("SDL_VIDEODRIVER", "dummy", 1);
            setenv("ALSOFT_DRIVERS", "null", 1);
            D3D9TestUseRecording(true);
            D3D9TestResetAdapter();
            // The mode list test expects exactly these four modes in this order, so a change here
            // changes its text.
            D3D9TestGetAdapter().modes = {{640, 480, 60, D3DFMT_X8R8G8B8}, {800, 600, 60, D3DFMT_X8R8G8B8},
                                          {1024, 768, 60, D3DFMT_X8R8G8B8}, {1024, 768, 85, D3DFMT_X8R8G8B8}};
            for (const char* name : {"Data", "data", "game.so"})
                std::filesystem::create_symlink(std::string(VANDREL_BIN_DIR) + "/" + name, m_dir.Path() + "/" + name);
            m_oldDir = std::filesystem::current_path();
            // The old directory is saved first. From here on relative paths resolve through the
            // links made above.
            std::filesystem::current_path(m_dir.Path());
            m_engine = std::make_unique<Engine>(nullptr, 0, nullptr);
        }

        void TearDown() override
        {
            // The engine goes first, while its working directory and the recording device are
            // still in place. The scratch directory is left before m_dir is destroyed, which
            // happens after TearDown.
            m_engine.reset();
            if (!m_oldDir.empty())
                std::filesystem::current_path(m_oldDir);
            D3D9TestResetAdapter();
            D3D9TestUseRecording(false);
        }

        // The rows the console printed for one typed line.
        std::vector<std::string> Run(const std::string& line)
        {
            // A resize empties the rows.
            const unsigned width = g_Console->GetWidth(), height = g_Console->GetHeight();
            // The detour through one extra column ends at the old size, so the rows read back
            // belong to this line alone. A silent command gives an empty vector.
            g_Console->Resize(width + 1, height);
            g_Console->Resize(width, height);
            g_Console->ExecuteLine(line.c_str());
            return ConsoleTest::PrintedRows(*g_Console);
        }

        ScratchDir m_dir;
        std::filesystem::path m_oldDir;
        std::unique_ptr<Engine> m_engine;
    };

TEST_F(EngineCommands, AGraphicsVariableReadsTheValueInForceUntilTheReset)
{
    // The starting width must differ from 1024, or the checks below could not tell the value in
    // force from the one waiting for g_reset.
    ASSERT_EQ(g_Graphics->GetWidth(), 800u);
    EXPECT_TRUE(Run("g_width 1024").empty());
    EXPECT_TRUE(Run("g_height 768").empty());
    EXPECT_EQ(Run("g_width"), std::vector<std::string>{"'g_width' is '800'"});
    EXPECT_EQ(g_Graphics->GetWidth(), 800u);
    Run("g_reset");
    EXPECT_EQ(Run("g_width"), std::vector<std::string>{"'g_width' is '1024'"});
    EXPECT_EQ(g_Graphics->GetHeight(), 768u);
}

TEST_F(EngineCommands, TheReadOnlyVariablesRefuseASetAndKeepTheirValue)
{
    for (const char* name : {"g_aalevels", "g_maxaniso"})
    {
        SCOPED_TRACE(name);
        // The expected row is read from the console itself, so the test fixes no value for either
        // variable.
        const std::vector<std::string> before = Run(name);
        ASSERT_EQ(before.size(), 1u);
        EXPECT_EQ(Run(std::string(name) + " 3"), std::vector<std::string>{"This property is read-only."});
        EXPECT_EQ(Run(name), before);
    }
}

TEST_F(EngineCommands, TheModeListPrintsEveryModeInColumns)
{
    // The table is read from std::cout, not from the rows Run returns, so the capture must exist
    // before the command runs.
    TestSupport::StreamCapture out(std::cout);
    Run("g_modelist");
    EXPECT_EQ(out.Text(), "   W     H    R   B \n"
                          "-------------------\n"
                          " 640   480   60  32\n"
                          " 800   600   60  32\n"
                          "1024   768   60  32\n"
                          "1024   768   85  32\n"
                          "-------------------\n"
                          "4 modes.\n");
}

TEST_F(EngineCommands, DrawBoxesIsTheSceneManagersFlag)
{
    // The flag is checked from both sides: the console must print what was set, and the scene
    // manager must hold it.
    EXPECT_EQ(Run("drawbbox"), std::vector<std::string>{"'drawbbox' is '0'"});
    Run("drawbbox 1");
    EXPECT_TRUE(g_SceneManager->GetDrawBBox());
    EXPECT_EQ(Run("drawbbox"), std::vector<std::string>{"'drawbbox' is '1'"});
    Run("drawbbox 0");
    EXPECT_FALSE(g_SceneManager->GetDrawBBox());
}
}  // namespace

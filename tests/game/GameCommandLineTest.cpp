/*
 * Checks what Game does without an engine installed: how the program's arguments become commands,
 * and what a newly built Game reports before Init.
 */
#include "core/Game.h"

#include <gtest/gtest.h>

TEST(GameCommandLine, SlashArgumentsStartCommandsJoinedByBlanks)
{
    struct Case { std::vector<const wchar_t*> args; std::vector<std::string> commands; };
    // A slash opens a command, and later arguments join it with a blank before each: "/map", "x",
    // "y" give "map x y". Arguments ahead of the first slash are dropped. A lone slash opens an
    // empty command, so "z" after it gives " z".
    const Case cases[] = {
        {{L"vandrel", L"a", L"/map", L"x", L"y", L"/fps"}, {"map x y", "fps"}},
        {{L"vandrel", L"/"}, {""}},
        {{L"vandrel", L"/quit", L"/", L"z"}, {"quit", " z"}},
        {{L"/vandrel", L"plain"}, {}},   // the program path is never a command
        {{L"vandrel"}, {}},
    };
    for (const Case& c : cases)
    {
        std::vector<wchar_t*> argv;
        for (const wchar_t* a : c.args)
            argv.push_back(const_cast<wchar_t*>(a));
        const std::vector<String> commands = Game::SplitCommandLine(static_cast<int>(argv.size()), argv.data());
        ASSERT_EQ(commands.size(), c.commands.size());
        for (size_t i = 0; i < commands.size(); ++i)
            EXPECT_EQ(commands[i].ToStd(), c.commands[i]);
    }
}

TEST(GameObject, StartsOnTheTitleScreenBeforeAnyLevel)
{
    Game game;
    EXPECT_EQ(game.GetState(), GS_TitleScreen);
    EXPECT_TRUE(game.IsBeforeFirstLevel());
    game.SetLevelName("base1");
    EXPECT_EQ(game.GetLevelName().ToStd(), "base1");
    game.Update(0.01f);   // the title screen updates nothing but the clock
    EXPECT_FLOAT_EQ(game.GetClock(), 0.01f);
    // Filled with ones so that the zeros below must have been written by GetListener.
    D3DXVECTOR3 p(1, 1, 1), v(1, 1, 1), f(1, 1, 1), u(1, 1, 1);
    game.GetListener(&p, &v, &f, &u);
    EXPECT_EQ(p, D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(u, D3DXVECTOR3(0, 0, 0));
}

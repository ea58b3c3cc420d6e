/*
 * Runs the setpos console command by name and checks its reply, its output and its effect on the
 * player. Errors come back as the reply, while success gives an empty reply and a line on the
 * output stream, so the tests look at both. The player exists once a test calls MakePlayer, and
 * the test for a missing player leaves that call out. Later steps of the level show that physics,
 * camera and trigger carry on from the new place.
 */
#include "LevelFixture.h"

#include "combat/Player.h"
#include "entities/SetPosCommand.h"

#include "IConsoleFunc.h"

#include <cstdio>

using namespace LevelTest;

namespace
{
    class SetPosCommandTest : public LevelFixture
    {
    protected:
        // The console's reply; what went to the output stream is left in logged.
        std::string Run(const std::string& args)
        {
            // An unregistered command yields a text that no test expects, so the test fails on a
            // comparison and not on a null pointer.
            Vandrel::IConsoleFunc* command = engine.Function("setpos");
            if (!command)
                return "<setpos not registered>";
            TestSupport::StreamCapture out(std::cout);
            const std::string reply = command->Execute(String(args)).ToStd();
            logged = out.Text();
            return reply;
        }
        // Overwritten by each Run that finds the command, so it must be read before the next one.
        std::string logged;

        // The level's player, made by its start at (100, 200, 0) facing +x.
        Player* MakePlayer()
        {
            Parse(Block("info_player_start", {{"origin", "100 200 0"}}));
            return g_EntityHandler->GetPlayer();
        }
    };
}

TEST_F(SetPosCommandTest, BadArgumentsAreExplainedAndLeaveThePlayerWhereItIs)
{
    Player* player = MakePlayer();
    ASSERT_NE(player, nullptr);
    const D3DXVECTOR3 start = player->m_position;
    const std::string usage = "usage: setpos [x y z [yaw degrees]]";
    // Words are split at whitespace and counted before they are parsed. "1,2,3" is a single word,
    // so it gets the plain usage text and not the "not a number" one. Quotes don't group: "\"1 2
    // 3\"" makes three words, the first being a quote followed by 1, and that word is the one
    // reported.
    const struct
    {
        const char* args;
        std::string reply;
    } cases[] = {
        {"1", usage},
        {"1 2", usage},
        {"1 2 3 4 5", usage},
        {"a 2 3", "setpos: \"a\" is not a number; " + usage},
        {"1 2 nan", "setpos: \"nan\" is not a number; " + usage},
        {"1 2 inf", "setpos: \"inf\" is not a number; " + usage},
        {"1 2 3 90deg", "setpos: \"90deg\" is not a number; " + usage},
        {"1,2,3", usage},
        {"\"1 2 3\"", "setpos: \"\"1\" is not a number; " + usage},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(Run(c.args), c.reply) << "args: " << c.args;
        EXPECT_EQ(logged, "") << "args: " << c.args;
        EXPECT_EQ(player->m_position, start) << "args: " << c.args;
        EXPECT_EQ(*player->GetModel()->GetPosition(), start) << "args: " << c.args;
    }
}

TEST_F(SetPosCommandTest, WithoutAPlayerItSaysSo)
{
    EXPECT_EQ(Run("1 2 3"), "setpos: no player");
    EXPECT_EQ(logged, "");
    EXPECT_EQ(Run("1 2"), "usage: setpos [x y z [yaw degrees]]") << "the arguments are checked first";
    EXPECT_EQ(Run(""), "setpos: no player");
    EXPECT_EQ(logged, "");
}

TEST_F(SetPosCommandTest, PlacesAndTurnsThePlayerStopsItsFallAndTheCameraAndTriggerFollow)
{
    Player* player = MakePlayer();
    ASSERT_NE(player, nullptr);
    // A fall, a push and a jump are set up first, so that the zeros and MS_Falling checked below
    // can only come from the command.
    player->m_fallSpeed = -400.0f;
    player->m_impulseSpeed = 250.0f;
    player->m_impulseDir = D3DXVECTOR3(1, 0, 0);
    player->SetMoveState(MS_Jump);

    EXPECT_EQ(Run("-300 40.5 96 90"), "");
    EXPECT_EQ(logged, "player at -300 40.5 96 yaw 90\n");
    EXPECT_EQ(player->m_position, D3DXVECTOR3(-300, 40.5f, 96));
    EXPECT_EQ(*player->GetModel()->GetPosition(), D3DXVECTOR3(-300, 40.5f, 96));
    // Yaw turns from +x towards +y: at 90 degrees the forward vector is (cos 90, sin 90) = (0, 1).
    EXPECT_NEAR(player->GetModel()->GetForward()->x, 0.0f, 1e-5f);
    EXPECT_NEAR(player->GetModel()->GetForward()->y, 1.0f, 1e-5f) << "yaw 90 faces +y";
    EXPECT_EQ(player->m_fallSpeed, 0.0f);
    EXPECT_EQ(player->m_impulseSpeed, 0.0f);
    EXPECT_EQ(player->m_impulseDir, D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(*player->GetMoveState(), MS_Falling);

    // The camera takes up the new place in its own update, so one is run before its target is
    // read.
    camera().Update(kDt);
    EXPECT_NEAR(camera().GetTarget()->x, -300.0f, 1e-3f) << "the chase camera looks at the new place";
    EXPECT_NEAR(camera().GetTarget()->y, 40.5f, 1e-3f);
    // Facing +y, behind the player means a smaller y than 40.5.
    EXPECT_LT(camera().GetPosition()->y, 40.5f) << "from behind the new facing";

    Step(100);
    EXPECT_EQ(*player->GetMoveState(), MS_Ground);
    EXPECT_NEAR(player->m_position.z, 32.0f, 0.1f) << "dropped onto the floor below";
    EXPECT_NEAR(player->m_position.x, -300.0f, 0.1f);
    // With exactly one trigger in the level, begin() below is valid and must be the player's.
    ASSERT_EQ(triggers().GetTriggers().size(), 1u);
    const Trigger& presence = *triggers().GetTriggers().begin()->second;
    EXPECT_NEAR(presence.m_position.x, -300.0f, 0.1f) << "the player's trigger follows it";
    EXPECT_NEAR(presence.m_position.y, 40.5f, 0.1f);
}

TEST_F(SetPosCommandTest, WithoutAYawTheFacingIsKept)
{
    Player* player = MakePlayer();
    ASSERT_NE(player, nullptr);
    // Spaces around and between the arguments are ignored, and the line printed leaves out the yaw
    // when none was given.
    EXPECT_EQ(Run("  10 -20 64  "), "");
    EXPECT_EQ(logged, "player at 10 -20 64\n");
    EXPECT_EQ(player->m_position, D3DXVECTOR3(10, -20, 64));
    EXPECT_NEAR(player->GetModel()->GetForward()->x, 1.0f, 1e-5f) << "the start's facing (+x)";
    EXPECT_EQ(Run("0 0 50 -90"), "");
    EXPECT_EQ(logged, "player at 0 0 50 yaw -90\n");
    EXPECT_NEAR(player->GetModel()->GetForward()->y, -1.0f, 1e-5f);
}

TEST_F(SetPosCommandTest, WithoutArgumentsItSaysWhereThePlayerStandsAndMovesNothing)
{
    Player* player = MakePlayer();
    ASSERT_NE(player, nullptr);
    const struct
    {
        const char* place;
        const char* said;
    } cases[] = {
        {"-300 40.5 96 90", "player at -300 40.5 96 yaw 90\n"},
        {"10 -20 64 180", "player at 10 -20 64 yaw 180\n"},
        {"0 0 50 -90", "player at 0 0 50 yaw -90\n"},
    };
    // Each row places the player, then asks twice, with no arguments and with blanks only. No step
    // runs in between, so position and MS_Falling must stay exactly as the placing left them.
    for (const auto& c : cases)
    {
        ASSERT_EQ(Run(c.place), "") << c.place;
        const D3DXVECTOR3 placed = player->m_position;
        for (const char* args : {"", "   "})
        {
            EXPECT_EQ(Run(args), "") << c.place;
            EXPECT_EQ(logged, c.said) << c.place;
            EXPECT_EQ(player->m_position, placed) << c.place;
            EXPECT_EQ(*player->GetMoveState(), MS_Falling) << "left as the placing left it";
        }
    }
    // Where the level's physics put her, not where she was last placed.
    Step(100);
    // The last row left the player at (0, 0, 50) with yaw -90, which gives the values expected
    // below once the fall to 32 is over.
    ASSERT_EQ(*player->GetMoveState(), MS_Ground);
    EXPECT_EQ(Run(""), "");
    // The starting values differ from the expected results, so a value that was not read can't
    // pass by chance.
    float x = 1, y = 1, z = 0, yaw = 0;
    ASSERT_EQ(std::sscanf(logged.c_str(), "player at %f %f %f yaw %f", &x, &y, &z, &yaw), 4) << logged;
    EXPECT_NEAR(x, 0.0f, 0.1f);
    EXPECT_NEAR(y, 0.0f, 0.1f);
    EXPECT_NEAR(z, player->m_position.z, 1e-3f);
    EXPECT_NEAR(z, 32.0f, 0.1f) << "on the floor";
    EXPECT_NEAR(yaw, -90.0f, 1e-3f);
}

// The level's player inside the running game: made by the player start, followed by the camera and
// the sound listener, steered by the game input, shown by the HUD and the combo counter.
#include "../game/GameFixture.h"

#include "combat/Player.h"
#include "entities/EntityHandler.h"

#include <gtest/gtest.h>

namespace
{
    // The start stands at (100, 200) facing 90 degrees, so the listener test can expect a forward
    // vector along +Y. The z of 0 is not where the listener ends up: that test reads 32.
    const char* const kLevel =
        "{\n\"classname\" \"worldspawn\"\n}\n"
        "{\n\"classname\" \"info_player_start\"\n\"origin\" \"100 200 0\"\n\"angle\" \"90\"\n}\n";

    class PlayerInGameTest : public GameFixture
    {
    protected:
        void SetUp() override
        {
            GameFixture::SetUp();
            // This callback has to be in place before LoadLevel is called below, since it hands
            // the game its entities. It feeds in kLevel whatever name is asked for; the name goes
            // to SetLevelName only.
            engine.onLoadLevel = [this](const std::string& name) {
                game.OnLevelLoaded(kLevel);
                game.SetLevelName(name.c_str());
            };
            Init();
            PassTitle();
            engine.LoadLevel("technologymap");
            SetFocus(FOCUS_Game);
        }
        Player* ThePlayer() const { return g_EntityHandler->GetPlayer(); }
    };

TEST_F(PlayerInGameTest, ThePlayerStartMakesThePlayerWithoutAnAccount)
{
    Player* player = ThePlayer();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(static_cast<FakeModel*>(player->GetModel())->Name(), "mainfem");
    EXPECT_EQ(player->GetHitPoints(), 800);
    EXPECT_EQ(player->GetUnlockedAttacks().size(), 8u) << "a new account's moves";
    EXPECT_EQ(g_GameInput->GetHandler(), static_cast<GameInputHandler*>(player));
    EXPECT_EQ(g_Camera->GetTargetModel(), player->GetModel());
}

TEST_F(PlayerInGameTest, TheListenerStandsAtThePlayer)
{
    D3DXVECTOR3 position, velocity, forward, up;
    game.GetListener(&position, &velocity, &forward, &up);
    EXPECT_EQ(position, D3DXVECTOR3(100, 200, 32));
    EXPECT_NEAR(forward.y, 1.0f, 1e-5f);
    EXPECT_EQ(up, D3DXVECTOR3(0, 0, 1));
    EXPECT_EQ(velocity, D3DXVECTOR3(0, 0, 0));

    // With no player left, GetListener must still write its outputs: the variables hold the
    // earlier values, so leaving them alone would fail here. Even the up vector becomes zero.
    g_EntityHandler->DestroyAllEntities();
    game.GetListener(&position, &velocity, &forward, &up);
    EXPECT_EQ(position, D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(up, D3DXVECTOR3(0, 0, 0));
}

TEST_F(PlayerInGameTest, FreeLookTakesTheInputAwayAndGivesItBack)
{
    g_Camera->SetFreeLook(true);
    EXPECT_EQ(g_GameInput->GetHandler(), nullptr);
    g_Camera->SetFreeLook(false);
    EXPECT_EQ(g_GameInput->GetHandler(), static_cast<GameInputHandler*>(ThePlayer()));
}

TEST_F(PlayerInGameTest, TheHudShowsThePlayersLife)
{
    engine.draws.clear();
    game.Render();
    const std::vector<FakeDraw> life = DrawsOf("life");
    ASSERT_EQ(life.size(), 1u) << "the player's bar; no opponent yet";
    EXPECT_EQ(life[0].position.y, 0.0f) << "full life";

    // 400 of 800 hit points is half life, which moves the bar from y 0 to 72.5. The draws are
    // cleared again, or the first bar would be counted too.
    ThePlayer()->GetCombatStats().m_hitPoints = 400;
    engine.draws.clear();
    game.Render();
    ASSERT_EQ(DrawsOf("life").size(), 1u);
    EXPECT_FLOAT_EQ(DrawsOf("life")[0].position.y, 72.5f) << "half the bar's travel";
}

TEST_F(PlayerInGameTest, ThePlayersDeathStartsTheDeathFade)
{
    // This step with a living player must leave the focus alone, which ties the later change to
    // the zero hit points.
    game.Update(0.01f);
    EXPECT_EQ(Focus(), FOCUS_Game);
    ThePlayer()->GetCombatStats().m_hitPoints = 0;
    game.Update(0.01f);
    EXPECT_EQ(Focus(), FOCUS_Death);
}
}  // namespace

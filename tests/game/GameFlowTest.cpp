/*
 * Drives a whole Game against the fake engine, a step of 0.01 s at a time, and follows it from the
 * title through the loading picture into a running level, and on through death, restart and
 * messages. Update moves clocks and state, Render draws and also moves the loading on, and the
 * menu manager's focus decides whether a step reaches the level. What the game did is read back
 * from the fake engine's record of calls, draws and tint. The later tests send key, mouse and
 * action input across a change of focus or level, to see which of it the next step still gets.
 */
#include "GameFixture.h"
#include "ShownTexts.h"

#include "combat/Player.h"
#include "entities/EntityHandler.h"
#include "menus/AccountManager.h"
#include "menus/AccountPage.h"
#include "menus/controls/Function.h"

#include "platform/win32_window.h"

#include <cfloat>
#include <fstream>
#include <functional>
#include <sstream>

namespace
{
    D3DCOLOR Tint(int alpha) { return static_cast<D3DCOLOR>(alpha) << 24; }
    int Alpha(D3DCOLOR colour) { return static_cast<int>(colour >> 24); }
}

TEST_F(GameFixture, TheTitleShowsALittleMoreThanItsTimeAndIgnoresInput)
{
    Init();
    game.Render();
    const std::vector<FakeDraw> title = DrawsOf("titlescreen");
    ASSERT_EQ(title.size(), 1u);
    EXPECT_EQ(title[0].position, D3DXVECTOR2(0, 0));
    ASSERT_TRUE(title[0].hasScale);
    // Stretched over the display, which the menu opened at Init has switched to 800 x 600.
    EXPECT_EQ(title[0].scale, D3DXVECTOR2(800.0f / 64, 600.0f / 64));
    EXPECT_FALSE(title[0].hasRect);
    EXPECT_EQ(title[0].colour, 0xFFFFFFFFu);

    engine.ClearCalls();
    int passes = 1;
    while (game.GetState() == GS_TitleScreen && passes < 1000)
    {
        Act(ACTION_UP, 0x80);
        game.Update(0.01f);
        game.Render();
        ++passes;
    }
    // 3.0 s of steps after the first pass, plus the pass that sees more than that.
    EXPECT_GE(passes, 301);
    EXPECT_LE(passes, 302);
    EXPECT_GT(game.GetClock(), FADE_TIME);
    EXPECT_EQ(g_GameInput->GetActionMask(), 0u);
    EXPECT_EQ(engine.CountCalls("SetViewMatrix"), 0u);   // nothing was updated
    engine.draws.clear();
    game.Render();
    EXPECT_TRUE(DrawsOf("titlescreen").empty());
}

TEST_F(GameFixture, AStartedLevelShowsTheLoadingPictureForExactlyOnePass)
{
    Init();
    PassTitle();
    game.ShowMessage("old text", 10.0f);
    // Loading takes three calls: Update waits while the state is GS_ShowLoading, Render draws the
    // picture and sets GS_LoadLevel, and the Update after it loads. Without the wait the load
    // would come before the picture was on screen.
    game.StartLevel("technologymap");
    EXPECT_EQ(game.GetState(), GS_ShowLoading);
    EXPECT_EQ(game.GetMessage().ToStd(), "");

    // With the game focus a step normally sets the view matrix, so the zero count below shows that
    // the step was held back, not merely spent in the menu.
    SetFocus(FOCUS_Game);
    engine.ClearCalls();
    game.Update(0.01f);   // the picture has not been shown yet
    EXPECT_EQ(engine.CountCalls("LoadLevel"), 0u);
    EXPECT_EQ(engine.CountCalls("SetViewMatrix"), 0u);

    engine.draws.clear();
    game.Render();
    ASSERT_EQ(DrawsOf("loading").size(), 1u);
    // Stretched over the menu's 800 x 600 display (the menu was never closed here).
    EXPECT_EQ(DrawsOf("loading")[0].scale, D3DXVECTOR2(12.5f, 9.375f));
    EXPECT_EQ(game.GetState(), GS_LoadLevel);

    engine.ClearCalls();
    game.Update(0.01f);   // loads, then runs the rest of the same step
    EXPECT_EQ(engine.loadedLevels, (std::vector<std::string>{"technologymap"}));
    EXPECT_EQ(game.GetState(), GS_Running);
    EXPECT_LT(IndexOf("LoadLevel"), IndexOf("SetViewMatrix"));

    engine.draws.clear();
    game.Render();
    EXPECT_TRUE(DrawsOf("loading").empty());
}

TEST_F(GameFixture, TheFadeInTakesTheTintFromBlackToOffOverItsTime)
{
    Init();
    SetFocus(FOCUS_Game);
    game.UpdateDeath(0.01f, true);   // not fading in: the tint is never touched
    EXPECT_EQ(engine.CountCalls("SetScreenTint"), 0u);

    game.SetFadeIn(true);
    std::vector<D3DCOLOR> tints;
    for (int step = 0; step < 302; ++step)
    {
        game.UpdateDeath(0.01f, true);
        tints.push_back(engine.tint);
    }
    struct Case
    {
        int step;   // 1-based
        int alpha;
    };
    // The values fit 255 * (1 - t / 3.0) cut to a whole number: step 1 gives 255 * 0.9967 and so
    // 254, step 150 gives 127.5 and so 127, step 299 gives 0.85 and so 0.
    const Case cases[] = {{1, 254}, {150, 127}, {299, 0}, {300, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(Alpha(tints[c.step - 1]), c.alpha) << "step " << c.step;
    for (size_t i = 1; i < 300; ++i)
        EXPECT_LE(Alpha(tints[i]), Alpha(tints[i - 1])) << "step " << i + 1;
    EXPECT_FALSE(game.IsFadingIn());
    EXPECT_EQ(engine.tint, 0u);
    // Step 301 is the first past 3.0 s: it sets the tint to 0 and ends the fade, and step 302
    // leaves the tint alone.
    EXPECT_EQ(engine.CountCalls("SetScreenTint"), 301u);   // then no more
}

TEST_F(GameFixture, DeathFadesToBlackWaitsAndRestartsWhenAsked)
{
    Init();
    engine.loadedLevels.clear();
    game.SetLevelName("technologymap");
    SetFocus(FOCUS_Game);
    engine.ClearCalls();
    std::vector<D3DCOLOR> tints;
    for (int step = 0; step < 300; ++step)
    {
        game.UpdateDeath(0.01f, false);
        tints.push_back(engine.tint);
    }
    EXPECT_TRUE(game.IsPaused());
    EXPECT_EQ(Focus(), FOCUS_Death);
    // The death fade runs the other way, 255 * t / 3.0: 0.85 at step 1 is cut to 0, and 127.5 at
    // step 150 to 127.
    EXPECT_EQ(Alpha(tints[0]), 0);
    EXPECT_EQ(Alpha(tints[149]), 127);
    // Summed from 0.01 steps, the timer stays a hair below 3.0 at the 300th step.
    EXPECT_EQ(tints[299], Tint(254));
    EXPECT_EQ(engine.CountCalls("SetCursorFree"), 0u);

    // Faded out: the cursor is freed and the game waits for the popup's choice.
    engine.ClearCalls();
    game.UpdateDeath(0.01f, false);
    game.UpdateDeath(0.01f, false);
    EXPECT_EQ(engine.calls, (std::vector<std::string>{"SetCursorFree 1", "SetCursorFree 1"}));
    EXPECT_TRUE(engine.loadedLevels.empty());

    // A held punch and unread mouse movement are left in the input, so that the zeros after the
    // reload show it was cleared.
    const InputEvent held{ACTION_PUNCH, 0x80};
    g_GameInput->OnInputEvent(&held);
    const InputEvent mouse{ACTION_MOUSE_X, 30};
    g_GameInput->OnInputEvent(&mouse);
    // The request is just a flag; the next UpdateDeath acts on it. That step still frees the
    // cursor as a waiting one, then takes it back, clears the tint and loads.
    game.RequestRestart();
    engine.ClearCalls();
    game.UpdateDeath(0.01f, false);
    // The reload hands the level to the game again (its music starts).
    EXPECT_EQ(engine.calls, (std::vector<std::string>{"SetCursorFree 1", "SetCursorFree 0", "SetScreenTint 00000000",
                                                      "LoadLevel technologymap",
                                                      "LoadStream Music/metal madness mix.mp3 music", "PlayStream 0"}));
    EXPECT_FALSE(game.IsPaused());
    EXPECT_TRUE(game.IsFadingIn());
    EXPECT_FALSE(game.IsRestartRequested());
    EXPECT_EQ(Focus(), FOCUS_Game);
    EXPECT_EQ(g_GameInput->GetActionMask(), 0u);
    EXPECT_EQ(g_GameInput->GetMouseX(), 0);

    // The reload fades in; a second death fades and waits again.
    game.UpdateDeath(0.01f, true);
    EXPECT_EQ(Alpha(engine.tint), 254);
    engine.loadedLevels.clear();
    // The fade needs 301 steps, so 310 end in the wait. No load may happen, since the reload used
    // up the request.
    for (int step = 0; step < 310; ++step)
        game.UpdateDeath(0.01f, false);
    EXPECT_TRUE(engine.loadedLevels.empty());
    EXPECT_EQ(Focus(), FOCUS_Death);
}

TEST_F(GameFixture, RestartToMenuCapturesTheCursorAndLeavesARestartPending)
{
    Init();
    SetFocus(FOCUS_Game);
    for (int step = 0; step < 305; ++step)
        game.UpdateDeath(0.01f, false);
    engine.ClearCalls();
    // Unlike the restart from the popup this loads nothing: it goes to the menu and keeps the
    // request set, so that the next finished fade acts on it at once.
    game.RestartToMenu();
    EXPECT_EQ(engine.calls, (std::vector<std::string>{"SetCursorFree 0", "SetScreenTint 00000000"}));
    EXPECT_EQ(Focus(), FOCUS_Menu);
    EXPECT_FALSE(game.IsPaused());
    EXPECT_TRUE(game.IsRestartRequested());

    // Back in the level with the player still dead: the fade runs once more, then the restart.
    SetFocus(FOCUS_Game);
    engine.loadedLevels.clear();
    int steps = 0;
    while (engine.loadedLevels.empty() && steps < 1000)
    {
        game.UpdateDeath(0.01f, false);
        ++steps;
    }
    // 300 steps leave the timer just under 3.0; the 301st sees the fade done and the request
    // pending, and loads in that same step.
    EXPECT_EQ(steps, 301);
}

TEST_F(GameFixture, TheTimedMessageFadesOverItsDurationWithTheGameFocusOnly)
{
    Init();
    PassTitle();
    struct Case
    {
        float duration;
        int steps;    // 0.01 s each after ShowMessage
        int alpha;    // -1: not drawn
        MenuFocus focus;
    };
    // The alpha falls as 255 * (1 - t / duration): after 100 steps half of the 2 s is gone and
    // 127.5 is cut to 127, and after 201 the time is over and nothing is drawn. Against FLT_MAX
    // ten seconds are nothing, so the text stays at 255.
    const Case cases[] = {
        {2.0f, 0, 255, FOCUS_Game},  {2.0f, 100, 127, FOCUS_Game}, {2.0f, 201, -1, FOCUS_Game},
        {FLT_MAX, 1000, 255, FOCUS_Game}, {2.0f, 0, -1, FOCUS_Menu}, {2.0f, 0, -1, FOCUS_Death},
    };
    for (const Case& c : cases)
    {
        SetFocus(FOCUS_Menu);   // only the clocks run
        game.ShowMessage("DEFEAT THE ENEMIES TO UNLOCK", c.duration);
        for (int step = 0; step < c.steps; ++step)
            game.Update(0.01f);
        SetFocus(c.focus);
        engine.draws.clear();
        game.Render();
        const std::vector<FakeDraw> drawn = DrawsOf("arial20");
        if (c.alpha < 0)
        {
            EXPECT_TRUE(drawn.empty()) << c.duration << " " << c.steps;
            continue;
        }
        ASSERT_EQ(drawn.size(), 1u) << c.duration << " " << c.steps;
        EXPECT_TRUE(drawn[0].centred);
        EXPECT_EQ(drawn[0].position.y, 240.0f);
        EXPECT_EQ(drawn[0].text, "DEFEAT THE ENEMIES TO UNLOCK");
        EXPECT_EQ(drawn[0].colour, (static_cast<D3DCOLOR>(c.alpha) << 24) | 0xFFFFFFu) << c.duration << " " << c.steps;
    }
}

TEST_F(GameFixture, ALevelChangeTakesTheOldLevelsMessageAway)
{
    Init();
    PassTitle();
    // A text shown until replaced, and one still fading, both go with their level: the console's
    // map loads the next one straight away, Play Game through the loading picture.
    const auto next = [&](const std::string& how) {
        if (how == "map")
            g_Engine->LoadLevel("technologymap");
        else
            game.StartLevel("technologymap");
    };
    for (const std::string how : {"map", "start"})
        for (const float duration : {FLT_MAX, 2.0f})
        {
            // After StartLevel the picture must be drawn before a step loads the level; a level
            // that already runs skips the loop. The limit of 3 keeps a stuck state from hanging
            // the test.
            for (int pass = 0; pass < 3 && game.GetState() != GS_Running; ++pass)
            {
                game.Render();   // the loading picture, then the level loads
                game.Update(0.01f);
            }
            SetFocus(FOCUS_Menu);
            game.ShowMessage(ShownTexts::kTutorial[2], duration);
            game.Update(0.01f);
            SetFocus(FOCUS_Game);
            engine.draws.clear();
            game.Render();
            // The text has to be seen here first, or its absence after the change would prove
            // nothing.
            ASSERT_EQ(DrawsOf("arial20").size(), 1u) << how << " " << duration;
            SetFocus(FOCUS_Menu);
            next(how);
            game.Update(0.01f);
            SetFocus(FOCUS_Game);
            engine.draws.clear();
            game.Render();
            EXPECT_TRUE(DrawsOf("arial20").empty()) << how << " " << duration;
            EXPECT_EQ(game.GetMessage().ToStd(), "") << how << " " << duration;
        }
}

namespace
{
    // The game the menus call into, for one test.
    struct CurrentGame
    {
        explicit CurrentGame(Game& game) { g_GameInstance = &game; }
        // Cleared again because the game belongs to one test's fixture; the pointer must not
        // outlive it.
        ~CurrentGame() { g_GameInstance = nullptr; }
    };

    // A level running with the game focus, loaded through the console's map.
    void RunLevel(Game& game)
    {
        g_Engine->LoadLevel("technologymap");
        g_MenuManager->CloseMenu();
        ASSERT_EQ(game.GetState(), GS_Running);
        ASSERT_EQ(g_MenuManager->GetFocus(), FOCUS_Game);
    }
}

TEST_F(GameFixture, WhatTheInputKeptForTheNextStepGoesWithTheLevelAndTheScreen)
{
    const CurrentGame current(game);
    Init();
    PassTitle();
    struct Case
    {
        const char* name;
        std::function<void()> then;   // after a tap no step has seen
        bool kept;                    // the tap's release still reaches the next step
    };
    const InputMessage escape{WM_KEYDOWN, VK_ESCAPE, 0};
    const Case cases[] = {
        {"a level starts", [&] { game.StartLevel("technologymap"); }, false},
        {"a level loads", [&] { g_Engine->LoadLevel("technologymap"); }, false},
        {"the menu opens", [&] { game.HandleMessage(&escape); }, false},
        {"the console drops down", [&] { engine.consoleClosed = false; }, true},
    };
    for (const Case& c : cases)
    {
        RunLevel(game);
        g_GameInput->ClearActions();
        game.Update(0.01f);
        // Press and release both come before a step: the step mask shows the press, and the
        // release is kept for the step after, so that a quick tap is not lost.
        Act(ACTION_PUNCH, 0x80);
        Act(ACTION_PUNCH, 0);
        ASSERT_EQ(g_GameInput->GetStepMask(), INPUT_PUNCH) << c.name;
        ASSERT_GT(g_GameInput->GetKeptCount(), 0u) << c.name;

        c.then();
        // With the console down nothing is dropped: the press is still waiting, and one Update
        // uses it up and brings the release forward.
        if (c.kept)
        {
            EXPECT_EQ(g_GameInput->GetStepMask(), INPUT_PUNCH) << c.name;
            game.Update(0.01f);
        }
        EXPECT_EQ(g_GameInput->GetStepMask(), InputFlags(0)) << c.name;
        EXPECT_EQ(g_GameInput->GetKeptCount(), 0u) << c.name;
        EXPECT_EQ(g_GameInput->GetActionMask(), InputFlags(0)) << c.name;
        engine.consoleClosed = true;
        for (int pass = 0; pass < 3 && game.GetState() != GS_Running; ++pass)
        {
            game.Render();
            game.Update(0.01f);
        }
    }
}

TEST_F(GameFixture, AControlLetGoOnTheMenuEndsItsActionAndAPressThereNeverReachesTheGame)
{
    const CurrentGame current(game);
    Init();
    PassTitle();
    RunLevel(game);
    const InputMessage escape{WM_KEYDOWN, VK_ESCAPE, 0};
    struct Case
    {
        const char* name;
        unsigned action;
        int pressed;
        int letGo;
    };
    const Case cases[] = {
        {"forward", ACTION_UP, 0x80, 0},
        {"punch", ACTION_PUNCH, 0x80, 0},
        {"pad", ACTION_PAD_X, 100, -1},
    };
    for (const Case& c : cases)
        for (const bool seen : {true, false})   // whether a step saw the press before the menu
        {
            Act(c.action, c.pressed);
            // Without this step the press itself is still waiting when the menu opens, with it the
            // press has been used up; both must leave nothing behind.
            if (seen)
                game.Update(0.01f);
            ASSERT_NE(g_GameInput->GetActionMask(), 0u) << c.name;
            game.HandleMessage(&escape);
            ASSERT_EQ(Focus(), FOCUS_Menu);
            Act(c.action, c.letGo);
            // A kick pressed with the menu focus: if it got into the mask, the game would see it
            // once the menu closes.
            Act(ACTION_KICK, 0x80);   // the menu's
            EXPECT_EQ(g_GameInput->GetActionMask(), InputFlags(0)) << c.name << seen;
            EXPECT_EQ(g_GameInput->GetStepMask(), InputFlags(0)) << c.name << seen;
            game.HandleMessage(&escape);
            ASSERT_EQ(Focus(), FOCUS_Game);
            for (int step = 0; step < 3; ++step)
            {
                game.Update(0.01f);
                EXPECT_EQ(g_GameInput->GetStepMask(), InputFlags(0)) << c.name << seen << " step " << step;
            }
            Act(ACTION_KICK, 0);
        }
}

namespace
{
    std::string CombatContent(const std::string& name)
    {
        std::ifstream file(std::string(VANDREL_SOURCE_DIR) + "/content/combat/" + name, std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }

    // Two entities in the level's text form: the world and a start point for the player. The plain
    // fixture hands over an empty text, and so no start point.
    const char* const kPlayerLevel = "{\n\"classname\" \"worldspawn\"\n}\n"
                                     "{\n\"classname\" \"info_player_start\"\n\"origin\" \"0 0 0\"\n}\n";

    // The game with its combat content, levels that hold a player, and an account to play with.
    class MenuTapTest : public GameFixture
    {
    protected:
        // The order counts: the base SetUp installs the engine and its own onLoadLevel, which is
        // replaced here, and the combat files are in place before the game starts. A failed
        // assertion here keeps the test body from running.
        void SetUp() override
        {
            GameFixture::SetUp();
            directory.Write("Data/AttackData.ini", CombatContent("AttackData.ini"));
            directory.Write("Data/AttackMotion.ini", CombatContent("AttackMotion.ini"));
            engine.Sprite("menu_button_game_continue_inactive").SetSize(170, 60);
            engine.world.AddBox(D3DXVECTOR3(-4000, -4000, -100), D3DXVECTOR3(4000, 4000, 0));   // she stands on it
            engine.onLoadLevel = [this](const std::string& name) {
                game.OnLevelLoaded(kPlayerLevel);
                game.SetLevelName(name.c_str());
            };
            Init();
            PassTitle();
            KR::AccountManager* accounts = FindAccountManager(*g_MenuManager);
            ASSERT_NE(accounts, nullptr);
            accounts->CreateAccount("Ann");
            accounts->Select(0);
            g_MenuManager->PushPage(PageLink{kGamePagePath, -1});
            const auto* button =
                dynamic_cast<KR::Function*>(g_MenuManager->GetCurrentPage()->FindControl("Continue"));
            ASSERT_NE(button, nullptr);
            // The middle of the button, so the mouse messages from Send hit it wherever the page
            // puts it.
            x = (button->m_left + button->m_right) / 2;
            y = (button->m_top + button->m_bottom) / 2;
        }

        void Send(UINT message, UINT wParam = 0)
        {
            // The position goes into one number as Windows packs it, x in the low 16 bits and y in
            // the high ones: x = 300, y = 200 gives 200 * 65536 + 300 = 13107500.
            const InputMessage m{message, wParam, static_cast<LONG>((static_cast<unsigned>(y) << 16) | (x & 0xFFFF))};
            game.HandleMessage(&m);
        }
        // Draws and steps until the level runs, then steps on.
        void RunSteps(int steps)
        {
            for (int pass = 0; pass < 3 && game.GetState() != GS_Running; ++pass)
            {
                game.Render();
                game.Update(0.01f);
            }
            for (int step = 0; step < steps; ++step)
                game.Update(0.01f);
        }
        Player* ThePlayer() const { return g_EntityHandler->GetPlayer(); }

        // Built after the base's game and destroyed before it, as a derived class's member, so
        // g_GameInstance does not outlast the game it points at.
        CurrentGame current{game};
        int x = 0, y = 0;
    };

TEST_F(MenuTapTest, ATapOnAButtonThatStartsALevelIsNoJab)
{
    // The engine's order: the press while the menu has the focus, the button's messages (the
    // release starts the level), then the release's action with the game focus.
    Send(WM_MOUSEMOVE);
    Act(ACTION_PUNCH, 0x80);
    Send(WM_LBUTTONDOWN, MK_LBUTTON);
    Send(WM_LBUTTONUP);
    ASSERT_EQ(game.GetState(), GS_ShowLoading);
    ASSERT_EQ(Focus(), FOCUS_Game);
    // This release has no press on the game's side, as the press went to the menu; it must not be
    // taken for the end of a tap.
    Act(ACTION_PUNCH, 0);
    EXPECT_EQ(g_GameInput->GetStepMask(), InputFlags(0));
    EXPECT_EQ(g_GameInput->GetKeptCount(), 0u);

    RunSteps(60);
    ASSERT_NE(ThePlayer(), nullptr);
    EXPECT_EQ(engine.loadedLevels, (std::vector<std::string>{"technologymap"}));
    const int serial = ThePlayer()->GetCombatStats().m_attackSerial;
    EXPECT_EQ(ThePlayer()->GetCombatStats().m_attackId, ATK_Idle);

    // The same tap in the level is a jab.
    Act(ACTION_PUNCH, 0x80);
    Act(ACTION_PUNCH, 0);
    // Two steps: the first sees the press, the second the release kept behind it.
    RunSteps(2);
    EXPECT_EQ(ThePlayer()->GetCombatStats().m_attackId, ATK_Jab);
    EXPECT_NE(ThePlayer()->GetCombatStats().m_attackSerial, serial);
}
}  // namespace

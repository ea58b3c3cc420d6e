/*
 * Drives a Game object against a fake engine that records its calls, covering start-up, shutdown,
 * console variables, the frame update, input gating and level loading. Init creates the global
 * singletons; a test then calls the game and reads the result from those globals or from the
 * engine's ordered call log. Menu focus, console, title screen and pause decide whether a step or
 * an action gets through, so the gating tests set them before the call they check.
 */
#include "GameFixture.h"

#include "IConsoleVar.h"
#include "core/Hud.h"

#include "platform/dinput.h"

#include <filesystem>

TEST_F(GameFixture, InitMakesTheSingletonsInOrderThenBindsOpensTheMenuAndRunsTheCommandLine)
{
    // The plain word before the first slash is dropped, and a slash word starts a command that
    // takes the plain words after it: a is ignored, /map x y becomes "map x y" and /fps becomes
    // "fps".
    Init({L"vandrel", L"a", L"/map", L"x", L"y", L"/fps"});
    ASSERT_NE(g_GameInput, nullptr);
    ASSERT_NE(g_MenuManager, nullptr);
    ASSERT_NE(g_Hud, nullptr);
    ASSERT_NE(g_Camera, nullptr);
    ASSERT_NE(g_PhysicsWorld, nullptr);
    EXPECT_EQ(Focus(), FOCUS_Menu);

    // Game input (its actions), then the HUD (its pictures), then the console variables, then
    // the bindings, then the commands.
    const int lastAction = LastIndexOf("RegisterAction");
    const int hud = IndexOf("GetFont arialbd");
    const int firstVariable = IndexOf("AddConsoleVariable");
    const int lastVariable = LastIndexOf("AddConsoleVariable");
    const int firstBind = IndexOf("BindAction");
    const int lastBind = LastIndexOf("BindAction");
    const int firstCommand = IndexOf("ExecuteCommand");
    // Action registration must be the very first call logged. The comparisons after it set the
    // last call of one group against the first of the next, so the groups may not interleave.
    EXPECT_EQ(IndexOf("RegisterAction"), 0);
    EXPECT_LT(lastAction, hud);
    EXPECT_LT(hud, firstVariable);
    EXPECT_LT(lastVariable, firstBind);
    EXPECT_LT(lastBind, firstCommand);
    EXPECT_EQ(engine.executed, (std::vector<std::string>{"map x y", "fps"}));

    const std::vector<std::string> variables = engine.CallsStartingWith("AddConsoleVariable");
    const std::vector<std::string> expected = {
        "AddConsoleVariable cam_freelook",  "AddConsoleVariable cam_dist",    "AddConsoleVariable cam_actualdist",
        "AddConsoleVariable i_sensitivity", "AddConsoleVariable i_smoothing", "AddConsoleVariable i_invert",
        "AddConsoleVariable oekfend",       "AddConsoleVariable ycjrnxkhjmsa",
    };
    EXPECT_EQ(variables, expected);
}

TEST_F(GameFixture, TheConsoleVariablesReachTheCameraAndTheMouseAxes)
{
    Init();
    struct Case
    {
        const char* name;
        const char* value;
        const char* reads;   // Get after Set
    };
    // The rows run in order on the same variables, so the checks after the loop see the last value
    // set for a name: sensitivity ends at 2.5, not at the clamped 50.
    const Case cases[] = {
        {"cam_dist", "80", "80"},
        {"cam_freelook", "1", "1"},
        {"cam_freelook", "0", "0"},
        {"i_sensitivity", "80", "50"},   // the engine clamps it
        {"i_sensitivity", "2.5", "2.5"},
        {"i_smoothing", "1", "1"},
        {"i_invert", "1", "1"},
    };
    for (const Case& c : cases)
    {
        Vandrel::IConsoleVar* variable = engine.Variable(c.name);
        ASSERT_NE(variable, nullptr) << c.name;
        EXPECT_EQ(variable->Set(c.value).ToStd(), "") << c.name;
        EXPECT_EQ(variable->Get().ToStd(), c.reads) << c.name;
    }
    EXPECT_FLOAT_EQ(g_Camera->GetDistance(), 80.0f);
    EXPECT_FLOAT_EQ(engine.axes[ACTION_MOUSE_X].sensitivity, 2.5f);
    EXPECT_TRUE(engine.axes[ACTION_MOUSE_X].smoothing);
    EXPECT_TRUE(engine.axes[ACTION_MOUSE_Y].invert);
    EXPECT_FALSE(engine.axes[ACTION_MOUSE_X].invert);   // only looking up and down is inverted

    Vandrel::IConsoleVar* actual = engine.Variable("cam_actualdist");
    ASSERT_NE(actual, nullptr);
    EXPECT_EQ(actual->Set("5").ToStd(), "This property is read-only.");
    // The two points lie 12 apart, so the variable must report that measured distance, neither the
    // refused 5 nor the 80 that cam_dist set.
    g_Camera->LookAt(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 12, 0), D3DXVECTOR3(0, 0, 1));
    EXPECT_EQ(actual->Get().ToStd(), "12");
}

TEST_F(GameFixture, EverySingletonComesFromTheEngineHeap)
{
    Init();
#ifdef _DEBUG
    // Tracked: each with the source file and line of its allocation.
    size_t fromGame = 0;
    for (const auto& [file, line] : engine.trackedSources)
        if (file.find("Game.cpp") != std::string::npos && line > 0)
            ++fromGame;
    EXPECT_GE(fromGame, 10u);
#else
    EXPECT_TRUE(engine.trackedSources.empty());
    EXPECT_GE(engine.liveBlocks, 10);   // four singletons and six console variables
#endif
}

TEST_F(GameFixture, ShutdownDeletesTheSingletonsAndWritesTheBindings)
{
    Init();
    // The slot counts from 0 here and from 1 in the file, so slot 1 is written as UP2. The key
    // code 0x48 is written in decimal, as 72.
    engine.BindAction(ACTION_UP, 1, &GUID_SysKeyboard, 0x48);
    game.Shutdown();
    EXPECT_EQ(g_GameInput, nullptr);
    EXPECT_EQ(g_MenuManager, nullptr);
    EXPECT_EQ(g_Hud, nullptr);
    EXPECT_EQ(g_Camera, nullptr);
    EXPECT_EQ(g_PhysicsWorld, nullptr);
    const std::string text = ReadFileBytes(directory / "input.ini");
    EXPECT_NE(text.find("UP2={6f1d2b61-d5a0-11cf-bfc7-444553540000} 72"), std::string::npos) << text;
    game.Shutdown();   // nothing left to delete
    Init();            // TearDown's shutdown
}

TEST_F(GameFixture, UpdateRunsTheLevelOnlyWithTheGameOrDeathFocus)
{
    Init();
    PassTitle();
    struct Case
    {
        MenuFocus focus;
        bool levelRuns;
    };
    const Case cases[] = {
        {FOCUS_Game, true},   {FOCUS_Death, true},    {FOCUS_Menu, false},
        {FOCUS_Popup, false}, {FOCUS_EnterName, false}, {FOCUS_CharacterManagement, false},
    };
    for (const Case& c : cases)
    {
        SetFocus(c.focus);
        // The event goes straight to the input object, past the focus check in HandleAction, so
        // there are 9 units to clear or keep whatever the focus is.
        const InputEvent mouse{ACTION_MOUSE_X, 9};
        g_GameInput->OnInputEvent(&mouse);
        engine.ClearCalls();
        game.Update(0.01f);
        // A running step hands the camera's matrices to the engine and clears the mouse totals.
        EXPECT_EQ(engine.calls == (std::vector<std::string>{"SetProjectionMatrix", "SetViewMatrix"}), c.levelRuns)
            << "focus " << c.focus;
        EXPECT_EQ(g_GameInput->GetMouseX(), c.levelRuns ? 0 : 9) << "focus " << c.focus;
        // A step that does not run leaves the 9 in place; without Reset it would carry over into
        // the next row.
        g_GameInput->Reset();
    }
    g_Camera->LookAt(D3DXVECTOR3(1, 2, 3), D3DXVECTOR3(4, 5, 6), D3DXVECTOR3(0, 0, 1));
    g_Camera->SetPerspective(0.785f, 1.0f, 4.0f, 6000.0f);
    SetFocus(FOCUS_Game);
    game.Update(0.01f);
    EXPECT_EQ(0, memcmp(&engine.view, g_Camera->GetViewMatrix(), sizeof(D3DXMATRIX)));
    EXPECT_EQ(0, memcmp(&engine.projection, g_Camera->GetProjectionMatrix(), sizeof(D3DXMATRIX)));
}

TEST_F(GameFixture, ActionsReachTheGameInputOnlyWithTheGameFocusAnOpenConsoleKeepsThemAway)
{
    Init();
    struct Case
    {
        bool pastTitle;
        bool consoleOpen;
        MenuFocus focus;
        bool paused;
        bool reaches;
    };
    const Case cases[] = {
        {true, false, FOCUS_Game, false, true},  {false, false, FOCUS_Game, false, false},
        {true, true, FOCUS_Game, false, false},  {true, false, FOCUS_Menu, false, false},
        {true, false, FOCUS_Death, false, false}, {true, false, FOCUS_CharacterManagement, false, false},
        {true, false, FOCUS_Game, true, false},
    };
    for (const Case& c : cases)
    {
        // A new Game for each row, since leaving the title screen and pausing change the object
        // and would leak into later rows. It gets no Init of its own and works on the singletons
        // that the fixture's Init made.
        Game local;
        if (c.pastTitle)
        {
            while (local.GetState() == GS_TitleScreen)
            {
                local.Update(0.01f);
                local.Render();
            }
        }
        if (c.paused)
        {
            SetFocus(FOCUS_Game);
            local.UpdateDeath(0.01f, false);   // a dead player pauses the game
        }
        engine.consoleClosed = !c.consoleOpen;
        // Set after UpdateDeath, so whatever that call did to the focus is overwritten. In the
        // paused row this leaves the pause as the one reason to block the kick.
        SetFocus(c.focus);
        // The rows share the input object: the first leaves INPUT_KICK set, and without this the
        // second would seem to let its kick through.
        g_GameInput->ClearActions();
        const InputEvent kick{ACTION_KICK, 0x80};
        local.HandleAction(&kick);
        EXPECT_EQ(g_GameInput->GetActionMask() == INPUT_KICK, c.reaches)
            << c.pastTitle << c.consoleOpen << " focus " << c.focus << " paused " << c.paused;
    }
}

TEST_F(GameFixture, AKeyLetGoWhileTheConsoleIsDownEndsItsActionAndNoPressGetsThrough)
{
    Init();
    Game local;
    while (local.GetState() == GS_TitleScreen)
    {
        local.Update(0.01f);
        local.Render();
    }
    SetFocus(FOCUS_Game);
    g_GameInput->ClearActions();
    const InputEvent forward{ACTION_UP, 0x80}, forwardUp{ACTION_UP, 0}, kick{ACTION_KICK, 0x80};
    engine.consoleClosed = true;
    local.HandleAction(&forward);
    ASSERT_EQ(g_GameInput->GetActionMask(), INPUT_UP);
    // The console drops down over the walk; the key is let go and another pressed under it.
    engine.consoleClosed = false;
    // The mask keeps an action until its release arrives, so the release must pass even with the
    // console open; held back, it would leave the player walking with no key down.
    local.HandleAction(&forwardUp);
    local.HandleAction(&kick);
    EXPECT_EQ(g_GameInput->GetActionMask(), InputFlags(0)) << "the walk ends, the kick is the console's";
    engine.consoleClosed = true;
    local.HandleAction(&kick);
    EXPECT_EQ(g_GameInput->GetActionMask(), INPUT_KICK);
}

TEST_F(GameFixture, ALoadedLevelStartsTheMusicAndNothingFollowsTheOldPlayer)
{
    Init();
    FakeModel model("mainfem", 1);
    // The camera's target and the input handler both point at objects of the old level, here
    // locals of this test. The load must drop them, or later steps could reach objects that are
    // gone.
    g_Camera->Attach(&model);
    struct Handler : GameInputHandler
    {
        void HandleInput(InputFlags, int, int) override {}
    } player;
    g_GameInput->SetHandler(&player);
    EXPECT_TRUE(game.IsBeforeFirstLevel());

    engine.LoadLevel("technologymap");
    EXPECT_FALSE(game.IsBeforeFirstLevel());
    EXPECT_EQ(game.GetLevelName().ToStd(), "technologymap");
    EXPECT_EQ(g_Camera->GetTargetModel(), nullptr);
    EXPECT_EQ(g_GameInput->GetHandler(), nullptr);
    ASSERT_EQ(engine.streams.size(), 1u);
    EXPECT_EQ(engine.streams[0], "Music/metal madness mix.mp3");
    EXPECT_EQ(engine.CallsStartingWith("LoadStream"), (std::vector<std::string>{"LoadStream Music/metal madness mix.mp3 music"}));
    EXPECT_EQ(engine.CallsStartingWith("PlayStream"), (std::vector<std::string>{"PlayStream 0"}));

    // A level without a player: the listener is all zero and a running step follows no one.
    D3DXVECTOR3 p(1, 1, 1), v(1, 1, 1), f(1, 1, 1), u(1, 1, 1);
    // The vectors start at 1, so zeros prove that GetListener wrote all four and did not just
    // leave them alone.
    game.GetListener(&p, &v, &f, &u);
    for (const D3DXVECTOR3& vector : {p, v, f, u})
        EXPECT_EQ(vector, D3DXVECTOR3(0, 0, 0));
    PassTitle();
    SetFocus(FOCUS_Game);
    engine.ClearCalls();
    game.Update(0.01f);
    EXPECT_EQ(engine.CountCalls("Trace"), 0u);
    EXPECT_EQ(model.GetAlpha(), 255);
}

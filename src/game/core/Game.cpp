#include "core/Game.h"

#include "ai/AIHandler.h"
#include "combat/AttackData.h"
#include "combat/CharacterProfiles.h"
#include "combat/CombatActionStorage.h"
#include "combat/CommandMotionManager.h"
#include "combat/Player.h"
#include "core/Camera.h"
#include "core/GameGlobals.h"
#include "core/GameInput.h"
#include "core/Hud.h"
#include "core/TrackedNew.h"
#include "entities/EntityHandler.h"
#include "entities/TriggerSystem.h"
#include "menus/MenuManager.h"
#include "menus/UpgradeScreen.h"
#include "paths/PathManager.h"
#include "physics/PhysicsWorld.h"

#include "ConsoleVar.h"
#include "interface/DisplaySettings.h"
#include "interface/IFont.h"
#include "interface/ISprite.h"
#include "platform/crt.h"
#include "platform/d3d9types.h"

#include <cstdlib>
#include <ctime>
#include <iostream>

Vandrel::IEngine* g_Engine = nullptr;
Game* g_GameInstance = nullptr;
GameInput* g_GameInput = nullptr;
MenuManager* g_MenuManager = nullptr;
Hud* g_Hud = nullptr;
UpgradeScreen* g_UpgradeScreen = nullptr;
Vandrel::Camera* g_Camera = nullptr;
PhysicsWorld* g_PhysicsWorld = nullptr;
EntityHandler* g_EntityHandler = nullptr;
TriggerSystem* g_TriggerSystem = nullptr;
AIHandler* g_AIHandler = nullptr;

namespace
{
    const D3DCOLOR kOpaqueWhite = D3DCOLOR_ARGB(255, 255, 255, 255);
    const char* const kMessageFont = "arial20";
    const char* const kLevelMusic = "Music/metal madness mix.mp3";

    // A black screen tint of the given alpha (0 switches the tint off).
    D3DCOLOR BlackTint(int alpha) { return static_cast<D3DCOLOR>(alpha) << 24; }

    template <typename T>
    void DeleteSingleton(T*& instance)
    {
        delete instance;
        instance = nullptr;
    }
}

Game::Game()
    : m_clock(0.0f), m_lastCombo(0), m_messageTime(0.0f), m_messageDuration(0.0f), m_restartRequested(false),
      m_paused(false), m_fadingIn(false), m_beforeFirstLevel(true), m_state(GS_TitleScreen), m_fadeTimer(0.0f),
      m_titleStarted(false), m_titleStart(0.0f)
{
}

Game::~Game() = default;

std::vector<String> Game::SplitCommandLine(int argc, wchar_t** argv)
{
    std::vector<String> commands;
    for (int i = 1; i < argc;)
    {
        const String argument(argv[i]);
        if (argument.GetLength() == 0 || argument[0] != '/')
        {
            ++i;
            continue;
        }
        String command = argument.Mid(1);
        for (++i; i < argc; ++i)
        {
            const String next(argv[i]);
            if (next.GetLength() > 0 && next[0] == '/')
                break;
            command += ' ';
            command += next;
        }
        commands.push_back(command);
    }
    return commands;
}

void Game::Init(int argc, wchar_t** argv)
{
    // The singletons in their order: game input, menu manager, HUD, then the purchase screen, the
    // camera, the physics world, the entity handler, the trigger system, the AI handler, the combat
    // store and the character profiles as each of them comes to exist.
    g_GameInput = TRACKED_NEW GameInput();
    g_MenuManager = TRACKED_NEW MenuManager();
    g_Hud = TRACKED_NEW Hud();
    g_UpgradeScreen = TRACKED_NEW UpgradeScreen();
    g_Camera = TRACKED_NEW Vandrel::Camera(true);
    g_PhysicsWorld = TRACKED_NEW PhysicsWorld();
    g_EntityHandler = TRACKED_NEW EntityHandler();
    g_TriggerSystem = TRACKED_NEW TriggerSystem();
    g_AIHandler = TRACKED_NEW AIHandler();
    g_CombatActionStorage = TRACKED_NEW CombatActionStorage();
    g_CombatActionStorage->BuildCombatData();
    g_CompletedMotions = TRACKED_NEW CompletedMotionQueue();
    g_CharacterProfiles = TRACKED_NEW CharacterProfiles();
    g_CharacterProfiles->LoadDefaults();
    LoadAttackData("Data/AttackData.ini");
    LoadAttackMotions("Data/AttackMotion.ini");
    g_CommandMotionManager = TRACKED_NEW CommandMotionManager();

    RegisterConsoleVariables();
    g_GameInput->LoadBindings();
    g_MenuManager->SetFocus(FOCUS_Menu);
    g_MenuManager->OpenMenu();

    for (const String& command : SplitCommandLine(argc, argv))
        g_Engine->ExecuteCommand(command);

    srand(static_cast<unsigned>(time(nullptr)));
}

void Game::RegisterConsoleVariables()
{
    using Vandrel::Camera;
    using Vandrel::ConsoleVar;
    g_Engine->AddConsoleVariable(
        "cam_freelook", TRACKED_NEW ConsoleVar<Camera, bool>(g_Camera, &Camera::IsFreeLook, &Camera::SetFreeLook));
    g_Engine->AddConsoleVariable(
        "cam_dist", TRACKED_NEW ConsoleVar<Camera, float>(g_Camera, &Camera::GetDistance, &Camera::SetDistance));
    g_Engine->AddConsoleVariable("cam_actualdist",
                                 TRACKED_NEW ConsoleVar<Camera, float>(g_Camera, &Camera::GetActualDistance, nullptr));
    g_Engine->AddConsoleVariable("i_sensitivity", TRACKED_NEW ConsoleVar<GameInput, float>(
                                                      g_GameInput, &GameInput::GetSensitivity, &GameInput::SetSensitivity));
    g_Engine->AddConsoleVariable("i_smoothing", TRACKED_NEW ConsoleVar<GameInput, bool>(
                                                    g_GameInput, &GameInput::GetSmoothing, &GameInput::SetSmoothing));
    g_Engine->AddConsoleVariable(
        "i_invert", TRACKED_NEW ConsoleVar<GameInput, bool>(g_GameInput, &GameInput::GetInvert, &GameInput::SetInvert));
    typedef Vandrel::ConsoleVar<CombatActionStorage, bool, bool (CombatActionStorage::*)() const> CombatSwitch;
    g_Engine->AddConsoleVariable("oekfend", TRACKED_NEW CombatSwitch(g_CombatActionStorage,
                                                                     &CombatActionStorage::GetAIHitsNothing,
                                                                     &CombatActionStorage::SetAIHitsNothing));
    g_Engine->AddConsoleVariable("ycjrnxkhjmsa", TRACKED_NEW CombatSwitch(g_CombatActionStorage,
                                                                          &CombatActionStorage::GetPlayerTakesNoDamage,
                                                                          &CombatActionStorage::SetPlayerTakesNoDamage));
}

namespace
{
    // From here on the library's releases go to the heap directly.
    void ForgetEngine() { g_Engine = nullptr; }
}

void Game::Shutdown()
{
    // In this order, each only when it exists: the characters' shared hit sounds, the entity
    // handler, the physics world, the camera, the game input (which writes "input.ini"), the menu
    // manager, the purchase screen, the HUD, the trigger system, the AI handler, the attack data,
    // the combat store, the completed motions, the motion table, the command-motion manager and the
    // character profiles.
    DeleteSingleton(g_HitSoundTable);
    DeleteSingleton(g_EntityHandler);
    DeleteSingleton(g_PhysicsWorld);
    DeleteSingleton(g_Camera);
    DeleteSingleton(g_GameInput);
    DeleteSingleton(g_MenuManager);
    DeleteSingleton(g_UpgradeScreen);
    DeleteSingleton(g_Hud);
    DeleteSingleton(g_TriggerSystem);
    DeleteSingleton(g_AIHandler);
    FreeAttackData();
    DeleteSingleton(g_CombatActionStorage);
    DeleteSingleton(g_CompletedMotions);
    FreeAttackMotions();
    DeleteSingleton(g_CommandMotionManager);
    DeleteSingleton(g_CharacterProfiles);
    // The engine ends after this; the statics the library made while it ran are released at exit,
    // after it is gone. Registered now, this runs before any of them is released.
    std::atexit(&ForgetEngine);
}

void Game::Update(float dt)
{
    m_clock += dt;
    m_messageTime += dt;
    if (m_state != GS_Running)
    {
        // Nothing is updated on the title screen or while the loading picture waits to be shown.
        if (m_state != GS_LoadLevel)
            return;
        g_Engine->LoadLevel(m_levelName);
        m_state = GS_Running;
    }

    const MenuFocus focus = g_MenuManager->GetFocus();
    // The purchase screen and the menus run alone while they have the focus.
    if (focus != FOCUS_Game && focus != FOCUS_Death)
    {
        if (focus == FOCUS_CharacterManagement)
            g_UpgradeScreen->Update(dt);
        else
            g_MenuManager->Update(dt);
        return;
    }

    // The level runs on under the death popup.
    g_Hud->Update(dt);
    g_GameInput->Update(dt);
    g_PhysicsWorld->Update(dt);
    g_EntityHandler->UpdateEntities(dt);
    g_Camera->Update(dt);
    g_TriggerSystem->Update(dt);
    g_AIHandler->Update(dt);
    g_Engine->SetProjectionMatrix(g_Camera->GetProjectionMatrix());
    g_Engine->SetViewMatrix(g_Camera->GetViewMatrix());
    g_GameInput->Reset();
    // The death sequence follows the level's player; a level without one has none.
    if (const Player* player = g_EntityHandler->GetPlayer())
        UpdateDeath(dt, player->GetHitPoints() > 0);
}

void Game::UpdateDeath(float dt, bool playerAlive)
{
    if (playerAlive)
    {
        if (!m_fadingIn)
            return;
        m_fadeTimer += dt;
        const float t = m_fadeTimer / FADE_TIME;
        if (t <= 1.0f)
        {
            g_Engine->SetScreenTint(BlackTint(static_cast<int>((1.0f - t) * 255.0f)));
            return;
        }
        m_fadeTimer = 0.0f;
        g_Engine->SetScreenTint(0);
        m_fadingIn = false;
        return;
    }

    m_paused = true;
    m_fadeTimer += dt;
    const float t = m_fadeTimer / FADE_TIME;
    g_MenuManager->SetFocus(FOCUS_Death);
    if (t <= 1.0f)
    {
        g_Engine->SetScreenTint(BlackTint(static_cast<int>(t * 255.0f)));
        return;
    }
    // Faded out: the popup's buttons can be clicked, and a requested restart reloads the level.
    g_Engine->SetCursorFree(true);
    if (!m_restartRequested)
        return;
    g_Engine->SetCursorFree(false);
    m_paused = false;
    m_fadingIn = true;
    m_restartRequested = false;
    m_fadeTimer = 0.0f;
    g_MenuManager->SetFocus(FOCUS_Game);
    g_Engine->SetScreenTint(0);
    g_GameInput->Reset();
    g_GameInput->ClearActions();
    g_Engine->LoadLevel(m_levelName);
}

void Game::Render()
{
    if (g_MenuManager->GetFocus() == FOCUS_Game)
    {
        if (const Player* player = g_EntityHandler ? g_EntityHandler->GetPlayer() : nullptr)
            DrawComboCounter(static_cast<unsigned>(player->GetCombo()));
        DrawMessage();
    }

    if (!m_titleStarted)
    {
        m_titleStarted = true;
        m_titleStart = m_clock;
    }
    switch (m_state)
    {
    case GS_TitleScreen:
        DrawFullScreen("titlescreen");
        if (m_clock - m_titleStart > FADE_TIME)
            m_state = GS_Running;
        break;
    case GS_ShowLoading:
    case GS_LoadLevel:
        // On screen while the next step loads the level.
        DrawFullScreen("loading");
        m_state = GS_LoadLevel;
        break;
    case GS_Running:
        g_MenuManager->Render(g_Engine->GetFont("cgmono"));
        g_AIHandler->DrawDiagnostics(g_Engine->GetFont("coure"));
        break;
    }
}

void Game::DrawFullScreen(const char* name)
{
    Vandrel::ISprite* sprite = g_Engine->GetSprite(name);
    const Vandrel::DisplaySettings* display = g_Engine->GetDisplaySettings();
    const float width = static_cast<float>(sprite->GetWidth()), height = static_cast<float>(sprite->GetHeight());
    if (width <= 0.0f || height <= 0.0f)
        return;
    const D3DXVECTOR2 position(0.0f, 0.0f);
    const D3DXVECTOR2 scale(display->width / width, display->height / height);
    sprite->Draw(&position, nullptr, &scale, nullptr, 0, kOpaqueWhite);
}

void Game::HandleMessage(const InputMessage* message)
{
    if (m_state == GS_TitleScreen)
        return;
    g_MenuManager->OnInputMessage(message);
    if (!m_paused)
        g_UpgradeScreen->OnInputMessage(message);
}

void Game::HandleAction(const InputEvent* event)
{
    if (m_state == GS_TitleScreen)
        return;
    const bool consoleDown = !g_Engine->IsConsoleClosed();
    // The purchase screen sees the event first, so a toggle keeps that event from the game input.
    if (!consoleDown && !m_paused)
        g_UpgradeScreen->OnInputEvent(event);
    const MenuFocus focus = g_MenuManager->GetFocus();
    if (focus == FOCUS_Game && !m_paused && !consoleDown)
    {
        g_GameInput->OnInputEvent(event);
        return;
    }
    // The console, a menu or the purchase screen takes the presses; a control let go meanwhile
    // still ends its action, or the player would go on with no key held once they close.
    if (!GameInput::IsRelease(*event))
        return;
    if (focus == FOCUS_Game || focus == FOCUS_Death)
        g_GameInput->OnInputEvent(event);   // the steps run on
    else
        g_GameInput->EndAction(event);
}

void Game::OnLevelLoaded(const char* entities)
{
    // A message of the old level is about that level: it goes with it, as does the input kept for
    // its steps.
    ClearMessage();
    if (g_GameInput)
        g_GameInput->DropKept();
    // The old level's entities are gone: nothing may follow or steer the player they held. The
    // combat effects, the AI characters and the path volumes are cleared here too as those parts
    // come to exist (in that order around the entities and triggers), and the path volumes are
    // linked after the parse.
    if (g_CombatActionStorage)
        g_CombatActionStorage->ClearEffects();
    if (g_Camera)
        g_Camera->Detach();
    if (g_GameInput)
        g_GameInput->SetHandler(nullptr);
    if (g_PhysicsWorld)
        g_PhysicsWorld->Clear();
    if (g_EntityHandler)
        g_EntityHandler->DestroyAllEntities();
    if (g_TriggerSystem)
        g_TriggerSystem->Clear();
    if (g_AIHandler)
        g_AIHandler->ClearAIs();
    PathManager* paths = PathManager::Current();
    if (paths)
        paths->Clear();
    if (g_EntityHandler)
        g_EntityHandler->ParseEntities(entities);
    if (paths)
        paths->LinkVolumes();
    const int music = g_Engine->LoadStream(kLevelMusic, true, false);
    g_Engine->PlayStream(music);
    m_beforeFirstLevel = false;
}

void Game::SetLevelName(String name)
{
    m_levelName = name;
}

void Game::GetListener(D3DXVECTOR3* position, D3DXVECTOR3* velocity, D3DXVECTOR3* forward, D3DXVECTOR3* up)
{
    // The level's player gives the position, its forward vector and (0, 0, 1); without one, all zero.
    *position = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    *velocity = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    *forward = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    *up = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    if (const Player* player = g_EntityHandler ? g_EntityHandler->GetPlayer() : nullptr)
    {
        player->GetPosition(position);
        player->GetForward(forward);
        *up = D3DXVECTOR3(0.0f, 0.0f, 1.0f);
    }
}

void Game::StartLevel(String name)
{
    m_levelName = name;
    m_state = GS_ShowLoading;
    ClearMessage();
    if (g_GameInput)
        g_GameInput->DropKept();
}

void Game::RestartToMenu()
{
    g_Engine->SetCursorFree(false);
    m_paused = false;
    m_restartRequested = true;
    m_fadeTimer = 0.0f;
    g_MenuManager->SetFocus(FOCUS_Menu);
    g_Engine->SetScreenTint(0);
}

void Game::ShowMessage(String text, float seconds)
{
    m_message = text;
    m_messageDuration = seconds;
    m_messageTime = 0.0f;
}

void Game::ClearMessage()
{
    m_message.Empty();
    m_messageDuration = 0.0f;
    m_messageTime = 0.0f;
}

void Game::DrawMessage()
{
    Vandrel::IFont* font = g_Engine->GetFont(kMessageFont);
    if (!(m_messageTime < m_messageDuration))
        return;
    const int alpha = static_cast<int>((1.0f - m_messageTime / m_messageDuration) * 255.0f);
    font->DrawCentered(240.0f, D3DCOLOR_ARGB(alpha, 255, 255, 255), m_message);
}

void Game::DrawComboCounter(unsigned combo)
{
    Vandrel::ISprite* digits[10];
    for (int i = 0; i < 10; ++i)
        digits[i] = g_Engine->GetSprite(String(static_cast<char>('0' + i)));

    if (combo == m_lastCombo && m_clock >= FADE_TIME)
        return;
    if (combo != m_lastCombo)
        m_clock = 0.0f;
    m_lastCombo = combo;
    if (combo < 2)
        return;
    if (combo > 99)
    {
        std::cout << "HOLY SHIT" << std::endl;
        return;
    }

    D3DXVECTOR2 position(75.0f, 0.0f);
    const D3DCOLOR colour = D3DCOLOR_ARGB(static_cast<int>((1.0f - m_clock / FADE_TIME) * 255.0f), 255, 255, 255);
    if (combo > 9)
    {
        digits[combo / 10]->Draw(&position, nullptr, nullptr, nullptr, 0, colour);
        position.x += 90.0f;
        digits[combo % 10]->Draw(&position, nullptr, nullptr, nullptr, 0, colour);
    }
    else
        digits[combo]->Draw(&position, nullptr, nullptr, nullptr, 0, colour);

    Vandrel::IFont* font = g_Engine->GetFont(kMessageFont);
    SIZE size;
    font->Measure(&size, "HIT COMBO");
    position.x += 150.0f;
    position.y += digits[0]->GetHeight() / 2.0f - size.cy / 2.0f;
    font->Draw(position.x, position.y, colour, "HIT COMBO");
}

#include "Game.h"

#include "GameGlobals.h"

#include "platform/crt.h"

#include <ctime>

Vandrel::IEngine* g_Engine = nullptr;
Game* g_GameInstance = nullptr;
GameInput* g_GameInput = nullptr;
MenuManager* g_MenuManager = nullptr;
Hud* g_Hud = nullptr;
Vandrel::Camera* g_Camera = nullptr;

IStringManager* GetEngineStringManager()
{
    return g_Engine->GetStringManager();
}

Game::Game()
    : m_clock(0.0f), m_lastCombo(0), m_messageTime(0.0f), m_messageDuration(0.0f), m_restartRequested(false),
      m_paused(false), m_fadingIn(false), m_beforeFirstLevel(true), m_state(GS_TitleScreen), m_fadeTimer(0.0f)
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
    // 1-5: the game singletons (game input, menu manager, HUD, upgrade screen, camera, physics
    // world, entity handler, trigger system, AI handler, combat store, character profiles), the
    // combat table, attack data and motions, the command-motion manager, the eight console
    // variables, "input.ini" and the opened menu are added here by the issues that build them.

    for (const String& command : SplitCommandLine(argc, argv))
        g_Engine->ExecuteCommand(command);

    srand(static_cast<unsigned>(time(nullptr)));
}

void Game::Shutdown()
{
    // The game singletons are deleted here, in the order their issues give, each only when it
    // exists.
}

void Game::Update(float dt)
{
    m_clock += dt;
    m_messageTime += dt;
    if (m_state != GS_Running)
    {
        if (m_state != GS_LoadLevel)
            return;
        g_Engine->LoadLevel(m_levelName);
        m_state = GS_Running;
    }
    // The focus of the menu manager decides what runs (menus, the purchase screen, or the level:
    // HUD, game input, physics, entities, camera, triggers, AI, the camera's matrices to the engine,
    // the death sequence); added with the menu manager and the level's parts.
}

void Game::Render()
{
    // The combo counter and the timed message, the title and loading pictures, the menus and the AI
    // diagnostics are drawn here by the issues that build them.
}

void Game::HandleMessage(const InputMessage*)
{
    if (m_state == GS_TitleScreen)
        return;
    // To the menu manager, then (unless paused) the purchase screen: added with them.
}

void Game::HandleAction(const InputEvent*)
{
    if (!g_Engine->IsConsoleClosed() || m_state == GS_TitleScreen)
        return;
    // To the purchase screen (unless paused), then with the game's focus to the game input: added
    // with them.
}

void Game::OnLevelLoaded(const char*)
{
    // Clearing the combat effects, physics, entities, triggers, AI characters and path volumes and
    // building the level's entities are added with those parts.
    const int music = g_Engine->LoadStream("Music/metal madness mix.mp3", true, false);
    g_Engine->PlayStream(music);
    m_beforeFirstLevel = false;
}

void Game::SetLevelName(String name)
{
    m_levelName = name;
}

void Game::GetListener(D3DXVECTOR3* position, D3DXVECTOR3* velocity, D3DXVECTOR3* forward, D3DXVECTOR3* up)
{
    // With a player (added with the entity handler): its position and forward vector, up (0, 0, 1).
    *position = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    *velocity = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    *forward = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    *up = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
}

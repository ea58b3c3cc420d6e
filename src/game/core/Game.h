// The game library's root object behind IGame: creates the game singletons, routes each fixed step,
// each drawing pass and each input message or action to the part of the game that has the focus,
// and deletes the singletons again at shutdown.
#pragma once

#include "interface/IGame.h"
#include "platform/String.h"

#include <vector>

enum GameState
{
    GS_Running = 0,
    GS_ShowLoading = 1,
    GS_LoadLevel = 2,
    GS_TitleScreen = 3,
};

class Game : public Vandrel::IGame
{
public:
    Game();
    ~Game() override;

    void OnLevelLoaded(const char* entities) override;
    void Update(float dt) override;
    void Render() override;
    void HandleMessage(const InputMessage* message) override;
    void HandleAction(const InputEvent* event) override;
    void Init(int argc, wchar_t** argv) override;
    void Shutdown() override;
    void GetListener(D3DXVECTOR3* position, D3DXVECTOR3* velocity, D3DXVECTOR3* forward, D3DXVECTOR3* up) override;
    void SetLevelName(String name) override;

    bool IsBeforeFirstLevel() const { return m_beforeFirstLevel; }
    GameState GetState() const { return m_state; }
    const String& GetLevelName() const { return m_levelName; }
    float GetClock() const { return m_clock; }

    // The console commands of a command line: each argument from index 1 on that begins with '/'
    // starts one, without its '/', followed by every later argument up to the next such one,
    // joined by single blanks. Arguments before the first '/' argument are ignored.
    static std::vector<String> SplitCommandLine(int argc, wchar_t** argv);

private:
    float m_clock;
    unsigned m_lastCombo;
    String m_levelName;
    String m_message;
    float m_messageTime;
    float m_messageDuration;
    bool m_restartRequested;
    bool m_paused;
    bool m_fadingIn;
    bool m_beforeFirstLevel;
    GameState m_state;
    float m_fadeTimer;
};

// The game library's root object behind IGame: creates the game singletons, routes each fixed step,
// each drawing pass and each input message or action to the part of the game that has the focus,
// and deletes the singletons again at shutdown. It also runs the flow of play: the title screen,
// the loading picture, the level start, the fade-in, the death fade, the restart and the timed
// message.
#pragma once

#include "interface/IGame.h"
#include "platform/String.h"

#include <vector>

enum GameState
{
    GS_Running = 0,
    GS_ShowLoading = 1,   // the next drawing pass shows the loading picture
    GS_LoadLevel = 2,     // the loading picture is on screen; the next step loads the level
    GS_TitleScreen = 3,
};

// Length of the fade-in, of the death fade and of the title screen, in seconds.
constexpr float FADE_TIME = 3.0f;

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

    // The flow of play, for the menus and the level objects.
    void StartLevel(String name);
    void SetFadeIn(bool on) { m_fadingIn = on; }
    void RequestRestart() { m_restartRequested = true; }
    void RestartToMenu();
    bool IsBeforeFirstLevel() const { return m_beforeFirstLevel; }
    void ShowMessage(String text, float seconds);
    // No message is shown (as at a level change).
    void ClearMessage();

    // The fade-in and the death sequence at the end of a running step, given whether the level's
    // player is alive.
    void UpdateDeath(float dt, bool playerAlive);
    void DrawMessage();
    // The combo counter for the player's combo count.
    void DrawComboCounter(unsigned combo);

    GameState GetState() const { return m_state; }
    const String& GetLevelName() const { return m_levelName; }
    const String& GetMessage() const { return m_message; }
    float GetClock() const { return m_clock; }
    bool IsPaused() const { return m_paused; }
    bool IsFadingIn() const { return m_fadingIn; }
    bool IsRestartRequested() const { return m_restartRequested; }

    // The console commands of a command line: each argument from index 1 on that begins with '/'
    // starts one, without its '/', followed by every later argument up to the next such one,
    // joined by single blanks. Arguments before the first '/' argument are ignored.
    static std::vector<String> SplitCommandLine(int argc, wchar_t** argv);

private:
    void DrawFullScreen(const char* sprite);
    void RegisterConsoleVariables();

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
    // m_clock at the first drawing pass: the title screen times itself against it.
    bool m_titleStarted;
    float m_titleStart;
};

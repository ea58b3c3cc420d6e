// The game's controls: registers the sixteen actions with the engine, binds them from "input.ini"
// (or the defaults), keeps the mask of held controls with the eight-way direction rule, sums each
// step's mouse movement and hands mask and mouse to the input receiver and the camera every step.
// Destroying it writes the bindings and mouse settings back to "input.ini".
#pragma once

#include "core/InputFlags.h"
#include "core/KeyBinding.h"

struct InputEvent;
struct GameInputHandler;

class GameInput
{
public:
    GameInput();
    ~GameInput();
    GameInput(const GameInput&) = delete;
    GameInput& operator=(const GameInput&) = delete;

    void OnInputEvent(const InputEvent* event);
    void Update(const float& dt);

    InputFlags GetActionMask() const { return m_mask; }
    unsigned GetDirections() const { return m_mask & INPUT_DIRECTIONS; }
    int GetMouseX() const { return m_mouseX; }
    int GetMouseY() const { return m_mouseY; }
    // The mask changed since the last step (the special-move recognition runs on the next one).
    bool HasChanged() const { return m_changed; }
    // Seconds since the mask last changed, as of the last step.
    static float GetTimeSinceChange() { return s_timeSinceChange; }

    void SetHandler(GameInputHandler* handler) { m_handler = handler; }
    GameInputHandler* GetHandler() const { return m_handler; }
    // Clears the mouse totals (after every running step).
    void Reset();
    void ClearActions() { m_mask = InputFlags(0); }
    void RestoreDefaultBindings();

    void LoadBindings();
    void SaveBindings();

    float GetSensitivity();
    void SetSensitivity(float sensitivity);
    bool GetSmoothing();
    void SetSmoothing(bool smoothing);
    bool GetInvert();
    void SetInvert(bool invert);

    static const char* const kFileName;

private:
    void Press(unsigned action);
    void Release(unsigned action);
    void Set(uint32_t bits) { m_mask = InputFlags(m_mask | bits); }
    void Clear(uint32_t bits) { m_mask = InputFlags(m_mask & ~bits); }

    GameInputHandler* m_handler;
    InputFlags m_mask;
    int m_mouseX;
    int m_mouseY;
    bool m_changed;

    static float s_timeSinceChange;
};

// Bindings that restoring the defaults puts on slot 0 of actions 0 to 12 (the first ten are used).
extern const KeyBinding g_DefaultBindings[13];

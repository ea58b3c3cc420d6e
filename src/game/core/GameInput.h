// The game's controls: registers the sixteen actions with the engine, binds them from "input.ini"
// (or the defaults), keeps the mask of held controls with the eight-way direction rule, sums each
// step's mouse movement and hands mask and mouse to the input receiver and the camera every step.
// A step sees every change of a control: a press and its release that come before any step (a tap
// quicker than a step) reach the steps as the press, then the release on the step after.
// Destroying it writes the bindings and mouse settings back to "input.ini".
#pragma once

#include "core/InputFlags.h"
#include "core/KeyBinding.h"
#include "interface/InputTypes.h"

#include <deque>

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

    // The controls held now.
    InputFlags GetActionMask() const { return m_mask; }
    unsigned GetDirections() const { return m_mask & INPUT_DIRECTIONS; }
    // The mask the next step sees: the held controls with the changes no step has seen yet, in
    // the order they came.
    InputFlags GetStepMask() const { return m_stepMask; }
    int GetMouseX() const { return m_mouseX; }
    int GetMouseY() const { return m_mouseY; }
    // The step mask changed since the last step (the special-move recognition runs on the next one).
    bool HasChanged() const { return m_changed; }
    // Seconds since the mask last changed, as of the last step.
    static float GetTimeSinceChange() { return s_timeSinceChange; }

    void SetHandler(GameInputHandler* handler) { m_handler = handler; }
    GameInputHandler* GetHandler() const { return m_handler; }
    // Clears the mouse totals (after every running step).
    void Reset();
    void ClearActions();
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
    // Hands the event to the step mask, or keeps it (and all after it) until a step has seen the
    // last change of its control.
    void ToStep(const InputEvent& event);
    // Hands the kept events on, up to one whose control changed since the last step.
    void ReleaseKept();

    GameInputHandler* m_handler;
    InputFlags m_mask;
    InputFlags m_stepMask;
    // Controls (a bit for each action) pressed in the step mask, and those whose last press or
    // release there no step has seen.
    uint32_t m_pressed;
    uint32_t m_unseen;
    std::deque<InputEvent> m_kept;
    int m_mouseX;
    int m_mouseY;
    bool m_changed;

    static float s_timeSinceChange;
};

// Bindings that restoring the defaults puts on slot 0 of actions 0 to 12 (the first ten are used).
extern const KeyBinding g_DefaultBindings[13];

// The game's controls: registers the sixteen actions with the engine, binds them from "input.ini"
// (or the defaults), keeps the mask of held controls with the eight-way direction rule, sums each
// step's mouse movement and hands mask and mouse to the input receiver and the camera every step.
// A step sees every change of a control: a press and its release that come before any step (a tap
// quicker than a step) reach the steps as the press, then the release on the step after. What
// waits for a later step is bounded: a control's further changes within a step are coalesced.
// Destroying it writes the bindings and mouse settings back to "input.ini".
#pragma once

#include "core/InputFlags.h"
#include "core/KeyBinding.h"
#include "interface/InputTypes.h"

#include <cstddef>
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
    // Forgets what waits for a later step: the step mask becomes the held controls (a level starts
    // or loads, or a menu or the purchase screen takes the input).
    void DropKept();
    // A control let go while no step runs (a menu or the purchase screen has the input): the held
    // controls and the step mask lose it at once.
    void EndAction(const InputEvent* event);
    // Whether the event lets its control go (a pad's axis at its centre).
    static bool IsRelease(const InputEvent& event);
    // The number of events waiting for a later step.
    size_t GetKeptCount() const { return m_kept.size(); }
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
    // A change of a control and where it leaves the control (see Position in the source).
    struct Change
    {
        InputEvent event;
        int position;
    };

    // Hands the change to the step mask, or keeps it until a step has seen the last change of its
    // control; nothing passes a kept direction (the direction rules and motions follow the order).
    void ToStep(const Change& change);
    void ApplyToStep(const Change& change);
    // Merges the change into the control's last kept one when the control has as many kept as it
    // may; true when merged.
    bool Coalesce(const Change& change);
    // Hands on the kept changes whose control has not changed since the last step.
    void ReleaseKept();
    // With nothing kept, the step mask is the held controls.
    void SyncStep();

    GameInputHandler* m_handler;
    InputFlags m_mask;
    InputFlags m_stepMask;
    // Where each control is, held and in the step mask; the controls (a bit for each action)
    // whose last change in the step mask no step has seen.
    int m_position[ACTION_COUNT];
    int m_stepPosition[ACTION_COUNT];
    uint32_t m_unseen;
    std::deque<Change> m_kept;
    int m_mouseX;
    int m_mouseY;
    bool m_changed;

    static float s_timeSinceChange;
};

// Bindings that restoring the defaults puts on slot 0 of actions 0 to 12 (the first ten are used).
extern const KeyBinding g_DefaultBindings[13];

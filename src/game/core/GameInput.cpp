/*
 * Turns the engine's input events into the mask of directions and buttons that the input handler
 * gets on a step, and loads and saves the key bindings. Two masks run side by side: the held mask
 * takes a change at once, the step mask only when a step can see it, so that a tap shorter than a
 * step still shows. OnInputEvent feeds both and queues what must wait; Update runs the move
 * recognition, hands over the step mask, then lets queued changes in for the next step. Mouse
 * motion adds up until Reset.
 */
#include "core/GameInput.h"

#include "combat/CommandMotionManager.h"
#include "core/Camera.h"
#include "core/GameGlobals.h"
#include "core/GameInputHandler.h"

#include "IniFile.h"
#include "interface/InputTypes.h"
#include "platform/dinput.h"
#include "platform/win32_profile.h"

#include <algorithm>
#include <iterator>

// Indexed by action number, so the order must follow the ACTION_ values.
const char* const g_ActionNames[ACTION_COUNT] = {
    "Move Forward", "Move Backward / Block", "Strafe Left", "Strafe Right", "Turn Left/Right", "Look Up/Down",
    "Jump", "Punch", "Kick", "Purchase Moves", "Select AI", "Unselect AI", "Toggle Diag", "Pad Horizontal",
    "Pad Vertical", "Button Strafing",
};

// Also indexed by action number. RestoreDefaultBindings uses the first ten entries only, so the
// last three, the AI keys, are not put back by it.
const KeyBinding g_DefaultBindings[13] = {
    {GUID_SysKeyboard, 0x11}, {GUID_SysKeyboard, 0x1F}, {GUID_SysKeyboard, 0x1E}, {GUID_SysKeyboard, 0x20},
    {GUID_SysMouse, 0},       {GUID_SysMouse, 4},       {GUID_SysKeyboard, 0x39}, {GUID_SysMouse, 12},
    {GUID_SysMouse, 13},      {GUID_SysKeyboard, 0x19}, {GUID_SysKeyboard, 0x3B}, {GUID_SysKeyboard, 0x3C},
    {GUID_SysKeyboard, 0x3D},
};

const char* const GameInput::kFileName = "input.ini";

// Static, so the time runs on if the GameInput is made anew. Update sets it back to zero each time
// a change has been handed to the recognition.
float GameInput::s_timeSinceChange = 0.0f;

namespace
{
    const char* const kMouseSection = "Mouse";
    const char* const kMappingSection = "SAVED MAPPING";
    // The all-zero GUID marks a slot without a device. ReadBinding refuses it from the file, and
    // LoadBindings does not bind it when it comes from a fallback.
    const GUID kNoDevice = {};

    struct MappingKey
    {
        const char* key;
        unsigned action;
        int slot;
        // Used when the file has no usable record. With kNoDevice as its device the object number
        // beside it is never bound.
        KeyBinding fallback;
        bool saved;   // the AI keys are read only
    };

    // In reading order; the mouse axes are bound between "RIGHT2" and "JUMP1".
    const MappingKey kMapping[] = {
        {"UP1", ACTION_UP, 0, {GUID_SysKeyboard, 0x11}, true},
        {"UP2", ACTION_UP, 1, {GUID_SysKeyboard, 0xC8}, true},
        {"DOWN1", ACTION_DOWN, 0, {GUID_SysKeyboard, 0x1F}, true},
        {"DOWN2", ACTION_DOWN, 1, {GUID_SysKeyboard, 0xD0}, true},
        {"LEFT1", ACTION_LEFT, 0, {GUID_SysKeyboard, 0x1E}, true},
        {"LEFT2", ACTION_LEFT, 1, {GUID_SysKeyboard, 0xCB}, true},
        {"RIGHT1", ACTION_RIGHT, 0, {GUID_SysKeyboard, 0x20}, true},
        {"RIGHT2", ACTION_RIGHT, 1, {GUID_SysKeyboard, 0xCD}, true},
        {"JUMP1", ACTION_JUMP, 0, {GUID_SysKeyboard, 0x39}, true},
        {"JUMP2", ACTION_JUMP, 1, {kNoDevice, 0x39}, true},
        {"PUNCH1", ACTION_PUNCH, 0, {GUID_SysMouse, 12}, true},
        {"PUNCH2", ACTION_PUNCH, 1, {kNoDevice, 12}, true},
        {"KICK1", ACTION_KICK, 0, {GUID_SysMouse, 13}, true},
        {"KICK2", ACTION_KICK, 1, {kNoDevice, 13}, true},
        {"CHAR1", ACTION_CHAR, 0, {GUID_SysKeyboard, 0x19}, true},
        {"CHAR2", ACTION_CHAR, 1, {kNoDevice, 0x39}, true},
        {"SELECTAI", ACTION_SELECTAI, 0, {GUID_SysKeyboard, 0x3B}, false},
        {"UNSELECTAI", ACTION_UNSELECTAI, 0, {GUID_SysKeyboard, 0x3C}, false},
        {"TOGGLEDIAG", ACTION_TOGGLEDIAG, 0, {GUID_SysKeyboard, 0x3D}, false},
        {"PAD_X", ACTION_PAD_X, 0, {kNoDevice, 0}, true},
        {"PAD_Y", ACTION_PAD_Y, 0, {kNoDevice, 4}, true},
        {"STRAFE", ACTION_STRAFE, 0, {kNoDevice, 0x35}, true},
    };

    // The value of a key of the file's mapping section; a record that does not parse, or one that
    // names no device, leaves the default.
    KeyBinding ReadBinding(const Vandrel::IniFile& file, const MappingKey& entry)
    {
        char buffer[512];
        const DWORD n = GetPrivateProfileStringA(kMappingSection, entry.key, "", buffer, sizeof buffer, file.GetFile());
        KeyBinding read;
        // A return of size minus one, here 511, is how the call reports a value cut short, so such
        // a record is refused rather than parsed in part. The device is looked at only after Parse
        // has succeeded.
        if (n >= sizeof buffer - 1 || !KeyBinding::Parse(std::string(buffer, n), read) || read.device == kNoDevice)
            return entry.fallback;
        return read;
    }
}

GameInput::GameInput()
    : m_handler(nullptr), m_mask(InputFlags(0)), m_stepMask(InputFlags(0)), m_position{}, m_stepPosition{}, m_unseen(0),
      m_mouseX(0), m_mouseY(0), m_changed(false)
{
    // g_Engine must be set before a GameInput is made. The kind given for an action fixes how its
    // events are read later: a button as zero or not, a relative axis as an amount to add, a pad
    // axis as a side.
    for (unsigned action : {ACTION_UP, ACTION_DOWN, ACTION_LEFT, ACTION_RIGHT, ACTION_JUMP, ACTION_PUNCH, ACTION_KICK,
                            ACTION_CHAR})
        g_Engine->RegisterAction(action, INPUT_PUSH_BUTTON);
    g_Engine->RegisterAction(ACTION_MOUSE_X, INPUT_RELATIVE_AXIS);
    g_Engine->RegisterAction(ACTION_MOUSE_Y, INPUT_RELATIVE_AXIS);
    for (unsigned action : {ACTION_SELECTAI, ACTION_UNSELECTAI, ACTION_TOGGLEDIAG})
        g_Engine->RegisterAction(action, INPUT_PUSH_BUTTON);
    g_Engine->RegisterAction(ACTION_PAD_X, INPUT_ABSOLUTE_AXIS);
    g_Engine->RegisterAction(ACTION_PAD_Y, INPUT_ABSOLUTE_AXIS);
    g_Engine->RegisterAction(ACTION_STRAFE, INPUT_PUSH_BUTTON);
}

GameInput::~GameInput()
{
    // The engine holds the current bindings, so g_Engine must still be usable when this object is
    // deleted.
    SaveBindings();
}

namespace
{
    // How one movement key moves the direction bits: pressed across one of its partners' keys it
    // makes their diagonal, pressed across its opposite it replaces it; released, a diagonal falls
    // back to the partner's own direction.
    struct DirectionRule
    {
        // The group must hold the key's own bit and both its diagonals, since Press clears the
        // direction bits outside it and Release clears all those inside it.
        uint32_t bit, opposite, group;
        struct Partner
        {
            uint32_t group, diagonal, single;
        } partners[2];
    };

    // Indexed by action, so ACTION_UP, ACTION_DOWN, ACTION_LEFT and ACTION_RIGHT must be 0 to 3 in
    // this order. IsDirection leans on the same numbering.
    const DirectionRule kDirectionRules[4] = {
        {INPUT_UP, INPUT_DOWN, INPUT_UPISH,
         {{INPUT_LEFTISH, INPUT_UPLEFT, INPUT_LEFT}, {INPUT_RIGHTISH, INPUT_UPRIGHT, INPUT_RIGHT}}},
        {INPUT_DOWN, INPUT_UP, INPUT_DOWNISH,
         {{INPUT_LEFTISH, INPUT_DOWNLEFT, INPUT_LEFT}, {INPUT_RIGHTISH, INPUT_DOWNRIGHT, INPUT_RIGHT}}},
        {INPUT_LEFT, INPUT_RIGHT, INPUT_LEFTISH,
         {{INPUT_UPISH, INPUT_UPLEFT, INPUT_UP}, {INPUT_DOWNISH, INPUT_DOWNLEFT, INPUT_DOWN}}},
        {INPUT_RIGHT, INPUT_LEFT, INPUT_RIGHTISH,
         {{INPUT_UPISH, INPUT_UPRIGHT, INPUT_UP}, {INPUT_DOWNISH, INPUT_DOWNRIGHT, INPUT_DOWN}}},
    };
}

namespace
{
    void Press(uint32_t& mask, unsigned action)
    {
        // With INPUT_UP set, pressing left matches the INPUT_UPISH partner and adds INPUT_UPLEFT;
        // the last line then drops INPUT_UP, leaving the diagonal alone. From INPUT_UPLEFT,
        // pressing right gives INPUT_UPRIGHT the same way.
        const DirectionRule& rule = kDirectionRules[action];
        if ((mask & rule.opposite) || !(mask & INPUT_DIRECTIONS))
            mask |= rule.bit;
        else if (mask & rule.partners[0].group)
            mask |= rule.partners[0].diagonal;
        else if (mask & rule.partners[1].group)
            mask |= rule.partners[1].diagonal;
        // Limited to INPUT_DIRECTIONS so that jump, punch, kick and strafe bits survive a change
        // of direction.
        mask &= ~(INPUT_DIRECTIONS & ~rule.group);
    }

    void Release(uint32_t& mask, unsigned action)
    {
        const DirectionRule& rule = kDirectionRules[action];
        // The partner's single bit has to be added before the group is cleared, because the
        // diagonal that shows the partner is held goes with the group. Letting go of left in
        // INPUT_UPLEFT adds INPUT_UP, then drops INPUT_UPLEFT.
        for (const DirectionRule::Partner& partner : rule.partners)
            if (mask & partner.diagonal)
                mask |= partner.single;
        mask &= ~rule.group;
    }

    void Switch(uint32_t& mask, uint32_t bit, int value)
    {
        if (value)
            mask |= bit;
        else
            mask &= ~bit;
    }

    // Puts the event into the mask; true when that runs the special-move recognition.
    bool Apply(uint32_t& mask, const InputEvent& event)
    {
        const int value = event.value;
        switch (event.action)
        {
        case ACTION_UP:
        case ACTION_DOWN:
        case ACTION_LEFT:
        case ACTION_RIGHT:
            if (value)
                Press(mask, event.action);
            else
                Release(mask, event.action);
            return true;
        case ACTION_JUMP:
            // The jump bit alone does not run the special-move recognition.
            Switch(mask, INPUT_JUMP, value);
            return false;
        case ACTION_PUNCH:
            Switch(mask, INPUT_PUNCH, value);
            return true;
        case ACTION_KICK:
            Switch(mask, INPUT_KICK, value);
            return true;
        case ACTION_STRAFE:
            Switch(mask, INPUT_STRAFE, value);
            return true;
        case ACTION_PAD_X:
            // -1 is the centre, 0 no change.
            if (value == -1)
            {
                // Centring this axis must keep the other one: INPUT_UPLEFT becomes INPUT_UP, and
                // INPUT_LEFT alone becomes no direction.
                if (mask & INPUT_UPISH)
                    mask |= INPUT_UP;
                else if (mask & INPUT_DOWNISH)
                    mask |= INPUT_DOWN;
                mask &= ~(INPUT_LEFTISH | INPUT_RIGHTISH);
            }
            else if (value > 0)
                Press(mask, ACTION_RIGHT);
            else if (value < -1)
                Press(mask, ACTION_LEFT);
            return true;
        case ACTION_PAD_Y:
            if (value == -1)
            {
                if (mask & INPUT_LEFTISH)
                    mask |= INPUT_LEFT;
                else if (mask & INPUT_RIGHTISH)
                    mask |= INPUT_RIGHT;
                mask &= ~(INPUT_UPISH | INPUT_DOWNISH);
            }
            else if (value > 0)
                Press(mask, ACTION_DOWN);
            else if (value < -1)
                Press(mask, ACTION_UP);
            return true;
        default:
            return false;
        }
    }

    // The mouse axes, the purchase key and the AI keys are not in the mask; OnInputEvent adds up
    // the mouse motion and ignores the others.
    bool InMask(unsigned action)
    {
        switch (action)
        {
        case ACTION_UP:
        case ACTION_DOWN:
        case ACTION_LEFT:
        case ACTION_RIGHT:
        case ACTION_JUMP:
        case ACTION_PUNCH:
        case ACTION_KICK:
        case ACTION_STRAFE:
        case ACTION_PAD_X:
        case ACTION_PAD_Y:
            return true;
        default:
            return false;
        }
    }

    bool IsPad(unsigned action) { return action == ACTION_PAD_X || action == ACTION_PAD_Y; }

    // The controls whose changes the direction rules combine, in the order they came.
    bool IsDirection(unsigned action) { return action <= ACTION_RIGHT || IsPad(action); }

    // Where the event leaves its control: 1 pressed, 0 let go; a pad's axis -1 on its negative
    // side, 0 at its centre, 1 on its positive side (a pad value of 0 leaves it where it was).
    int Position(const InputEvent& event, int current)
    {
        // Any value other than zero counts as pressed, so key repeats with differing values all
        // give the same position and are dropped as no change.
        if (!IsPad(event.action))
            return event.value != 0 ? 1 : 0;
        if (event.value == 0)
            return current;
        if (event.value == -1)
            return 0;
        return event.value > 0 ? 1 : -1;
    }

    // How many changes of a control may wait for steps, counting the one in the step mask no step
    // has seen: a press and a release for a direction (the other directions wait behind them),
    // two taps for a button.
    size_t MostPending(unsigned action) { return IsDirection(action) ? 2 : 4; }

    // One bit per action for m_unseen and the waiting set, unrelated to the INPUT_ bits of the
    // masks. It needs action numbers below 32.
    uint32_t ControlBit(unsigned action) { return 1u << action; }
}

void GameInput::OnInputEvent(const InputEvent* event)
{
    switch (event->action)
    {
    case ACTION_MOUSE_X:
        m_mouseX += event->value;
        return;
    case ACTION_MOUSE_Y:
        m_mouseY += event->value;
        return;
    default:
        break;
    }
    // Must come before m_position is indexed, as it lets through only known actions.
    if (!InMask(event->action))
        return;
    // A press of a held control, a release of one not held, a pad moved on the same side: no change.
    const int position = Position(*event, m_position[event->action]);
    if (position == m_position[event->action])
        return;
    m_position[event->action] = position;
    // The result of Apply is ignored here: the recognition follows the step mask, so only
    // ApplyToStep may set m_changed.
    uint32_t held = m_mask;
    Apply(held, *event);
    m_mask = InputFlags(held);
    ToStep(Change{*event, position});
}

void GameInput::ToStep(const Change& change)
{
    // A punch pressed and let go between two steps shows the rule: the press goes into the step
    // mask and is marked unseen, the release finds that mark and waits. One step sees the punch,
    // the next sees it gone.
    const unsigned action = change.event.action;
    // Buttons wait behind a kept direction so that a motion's attack follows its directions.
    bool wait = (m_unseen & ControlBit(action)) != 0;
    for (const Change& kept : m_kept)
        wait = wait || kept.event.action == action || IsDirection(kept.event.action);
    if (!wait)
    {
        ApplyToStep(change);
        return;
    }
    if (!Coalesce(change))
        m_kept.push_back(change);
    SyncStep();
}

void GameInput::ApplyToStep(const Change& change)
{
    uint32_t mask = m_stepMask;
    // Only ever set here, never cleared, so a later change that does not concern the recognition
    // cannot hide an earlier one that does.
    if (Apply(mask, change.event))
        m_changed = true;
    m_stepMask = InputFlags(mask);
    m_stepPosition[change.event.action] = change.position;
    m_unseen |= ControlBit(change.event.action);
}

bool GameInput::Coalesce(const Change& change)
{
    // Keeps the queue bounded when a control changes faster than steps run. Returns true when the
    // change was merged into the queue and must not be added to it.
    const unsigned action = change.event.action;
    size_t pending = (m_unseen & ControlBit(action)) ? 1 : 0;
    auto last = m_kept.end();
    // Ends up as the control's position just before its last kept change: that of the kept change
    // before it, or the step mask's position if only one is kept.
    int before = m_stepPosition[action];
    for (auto it = m_kept.begin(); it != m_kept.end(); ++it)
    {
        if (it->event.action != action)
            continue;
        ++pending;
        if (last != m_kept.end())
            before = last->position;
        last = it;
    }
    // A direction pressed, released and pressed again within one step has two changes pending. The
    // new position 1 equals the one before the kept release, so the release is erased and the key
    // simply stays down. A pad going right, centre, left has no such match, so its kept centring
    // is replaced by the move left.
    if (pending < MostPending(action) || last == m_kept.end())
        return false;
    // Back where it was before its last kept change: both go; elsewhere: that change goes there.
    if (change.position == before)
        m_kept.erase(last);
    else
        *last = change;
    return true;
}

void GameInput::ReleaseKept()
{
    // The step just run has seen the step mask, so no control has an unseen change any more.
    // ApplyToStep sets the marks again for what goes in now.
    m_unseen = 0;
    uint32_t waiting = 0;
    bool directionWaits = false;
    std::deque<Change> kept;
    // The queue is emptied first, so that changes which must wait again can be put back in their
    // old order.
    kept.swap(m_kept);
    for (const Change& change : kept)
    {
        const unsigned action = change.event.action;
        const uint32_t bit = ControlBit(action);
        // Lets in at most one change per control and step, and nothing behind a direction that
        // still waits. A kept release, press and release of punch therefore takes three steps,
        // while changes of two different directions can go in together.
        if (directionWaits || (waiting & bit) || (m_unseen & bit))
        {
            waiting |= bit;
            directionWaits = directionWaits || IsDirection(action);
            m_kept.push_back(change);
            continue;
        }
        ApplyToStep(change);
    }
    SyncStep();
}

void GameInput::SyncStep()
{
    // Merged changes of directions can leave the step mask apart from the held one.
    if (!m_kept.empty() || m_stepMask == m_mask)
        return;
    m_stepMask = m_mask;
    for (unsigned action = 0; action < ACTION_COUNT; ++action)
        if (m_stepPosition[action] != m_position[action])
        {
            // The step mask has just jumped to these positions, so they count as unseen and the
            // control's next change waits for a step.
            m_stepPosition[action] = m_position[action];
            m_unseen |= ControlBit(action);
        }
    m_changed = true;
}

void GameInput::Update(const float& dt)
{
    // Added before the recognition runs, so the time it gets includes the current step. Several
    // changes taken in since the last step make one call.
    s_timeSinceChange += dt;
    if (m_changed)
    {
        if (g_CommandMotionManager)
            g_CommandMotionManager->Update(s_timeSinceChange);
        s_timeSinceChange = 0.0f;
        m_changed = false;
    }
    // The mouse sums are handed on without being cleared. Until Reset is called, the next step
    // gets the same motion again plus whatever came since.
    if (m_handler)
        m_handler->HandleInput(m_stepMask, m_mouseX, m_mouseY);
    if (g_Camera)
        g_Camera->SetMouseDelta(m_mouseX, m_mouseY);
    // This step has seen every change so far: the next one sees what was kept for it.
    ReleaseKept();
}

void GameInput::ClearActions()
{
    // Everything counts as let go, even a key still down: its later release is then no change and
    // is ignored. Mouse motion is left to Reset.
    m_mask = InputFlags(0);
    m_stepMask = InputFlags(0);
    std::fill(std::begin(m_position), std::end(m_position), 0);
    std::fill(std::begin(m_stepPosition), std::end(m_stepPosition), 0);
    m_unseen = 0;
    m_kept.clear();
}

void GameInput::DropKept()
{
    // The waiting changes are already in the held mask, so dropping them loses the steps in
    // between but not the final state, which SyncStep copies over.
    m_kept.clear();
    SyncStep();
}

void GameInput::EndAction(const InputEvent* event)
{
    // Lets a control be let go but not pressed. DropKept follows so that the release takes effect
    // at once instead of waiting behind a press no step has seen.
    if (!IsRelease(*event))
        return;
    OnInputEvent(event);
    DropKept();
}

bool GameInput::IsRelease(const InputEvent& event)
{
    if (event.action == ACTION_MOUSE_X || event.action == ACTION_MOUSE_Y)
        return false;
    // A pad reports its centre as -1; its 0 means no change and so is not a release.
    return IsPad(event.action) ? event.value == -1 : event.value == 0;
}

void GameInput::Reset()
{
    // Clears the motion only; held controls and kept changes stay, as ClearActions deals with
    // those.
    m_mouseX = 0;
    m_mouseY = 0;
    if (g_Camera)
        g_Camera->SetMouseDelta(0, 0);
}

void GameInput::RestoreDefaultBindings()
{
    // Covers actions 0 to 9, mouse axes included, and leaves the second slot of each empty. Pad,
    // strafe and AI bindings stay as they are, and the file changes only when SaveBindings runs.
    for (unsigned action = 0; action < 10; ++action)
    {
        g_Engine->ClearActionBinding(action, 0);
        g_Engine->BindAction(action, 0, &g_DefaultBindings[action].device, g_DefaultBindings[action].object);
        g_Engine->ClearActionBinding(action, 1);
    }
}

void GameInput::LoadBindings()
{
    Vandrel::IniFile file(kFileName);
    file.SetSection(kMouseSection);
    float sensitivity;
    bool smoothing, invert;
    // Defaults for a file without these keys: sensitivity 10, no smoothing, not inverted.
    file.Read(sensitivity, "Sensitivity", 10.0f);
    file.Read(smoothing, "Smoothing", false);
    file.Read(invert, "Invert Y Axis", false);
    SetSensitivity(sensitivity);
    SetSmoothing(smoothing);
    SetInvert(invert);

    for (const MappingKey& entry : kMapping)
    {
        if (entry.action == ACTION_JUMP && entry.slot == 0)
        {
            // Fixed bindings that are not read from the file. They are made once, when the loop
            // reaches "JUMP1".
            g_Engine->BindAction(ACTION_MOUSE_X, 0, &GUID_SysMouse, 0);
            g_Engine->BindAction(ACTION_MOUSE_Y, 0, &GUID_SysMouse, 4);
        }
        const KeyBinding binding = ReadBinding(file, entry);
        // A record without a device would only make the engine warn; the slot stays unbound.
        if (binding.device != kNoDevice)
            g_Engine->BindAction(entry.action, entry.slot, &binding.device, binding.object);
    }
}

void GameInput::SaveBindings()
{
    Vandrel::IniFile file(kFileName);
    file.SetSection(kMouseSection);
    // The names must match those LoadBindings reads. The vertical axis speaks for both, since the
    // setters give the two axes the same sensitivity and smoothing.
    file.Write(g_Engine->GetAxisInvert(ACTION_MOUSE_Y), "Invert Y Axis");
    file.Write(g_Engine->GetAxisSensitivity(ACTION_MOUSE_Y), "Sensitivity");
    file.Write(g_Engine->GetAxisSmoothing(ACTION_MOUSE_Y), "Smoothing");

    for (const MappingKey& entry : kMapping)
    {
        if (!entry.saved)
            continue;
        InputDeviceInfo device;
        InputObjectInfo object;
        g_Engine->GetActionBinding(entry.action, entry.slot, &device, &object);
        // Written as the text form that KeyBinding::Parse reads back in ReadBinding, so the two
        // must change together.
        const KeyBinding binding{device.instance, object.object};
        WritePrivateProfileStringA(kMappingSection, entry.key, binding.ToText().c_str(), file.GetFile());
    }
}

// Read from one axis only, which holds as long as both are set through SetSensitivity.
float GameInput::GetSensitivity() { return g_Engine->GetAxisSensitivity(ACTION_MOUSE_Y); }

void GameInput::SetSensitivity(float sensitivity)
{
    g_Engine->SetAxisSensitivity(ACTION_MOUSE_Y, sensitivity);
    g_Engine->SetAxisSensitivity(ACTION_MOUSE_X, sensitivity);
}

bool GameInput::GetSmoothing() { return g_Engine->GetAxisSmoothing(ACTION_MOUSE_Y); }

void GameInput::SetSmoothing(bool smoothing)
{
    g_Engine->SetAxisSmoothing(ACTION_MOUSE_Y, smoothing);
    g_Engine->SetAxisSmoothing(ACTION_MOUSE_X, smoothing);
}

bool GameInput::GetInvert() { return g_Engine->GetAxisInvert(ACTION_MOUSE_Y); }

// Only looking up and down is inverted.
void GameInput::SetInvert(bool invert) { g_Engine->SetAxisInvert(ACTION_MOUSE_Y, invert); }

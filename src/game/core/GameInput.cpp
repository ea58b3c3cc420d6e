#include "core/GameInput.h"

#include "combat/CommandMotionManager.h"
#include "core/Camera.h"
#include "core/GameGlobals.h"
#include "core/GameInputHandler.h"

#include "IniFile.h"
#include "interface/InputTypes.h"
#include "platform/dinput.h"
#include "platform/win32_profile.h"

const char* const g_ActionNames[ACTION_COUNT] = {
    "Move Forward", "Move Backward / Block", "Strafe Left", "Strafe Right", "Turn Left/Right", "Look Up/Down",
    "Jump", "Punch", "Kick", "Purchase Moves", "Select AI", "Unselect AI", "Toggle Diag", "Pad Horizontal",
    "Pad Vertical", "Button Strafing",
};

const KeyBinding g_DefaultBindings[13] = {
    {GUID_SysKeyboard, 0x11}, {GUID_SysKeyboard, 0x1F}, {GUID_SysKeyboard, 0x1E}, {GUID_SysKeyboard, 0x20},
    {GUID_SysMouse, 0},       {GUID_SysMouse, 4},       {GUID_SysKeyboard, 0x39}, {GUID_SysMouse, 12},
    {GUID_SysMouse, 13},      {GUID_SysKeyboard, 0x19}, {GUID_SysKeyboard, 0x3B}, {GUID_SysKeyboard, 0x3C},
    {GUID_SysKeyboard, 0x3D},
};

const char* const GameInput::kFileName = "input.ini";

float GameInput::s_timeSinceChange = 0.0f;

namespace
{
    const char* const kMouseSection = "Mouse";
    const char* const kMappingSection = "SAVED MAPPING";
    const GUID kNoDevice = {};

    struct MappingKey
    {
        const char* key;
        unsigned action;
        int slot;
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
        if (n >= sizeof buffer - 1 || !KeyBinding::Parse(std::string(buffer, n), read) || read.device == kNoDevice)
            return entry.fallback;
        return read;
    }
}

GameInput::GameInput()
    : m_handler(nullptr), m_mask(InputFlags(0)), m_stepMask(InputFlags(0)), m_pressed(0), m_unseen(0), m_mouseX(0), m_mouseY(0),
      m_changed(false)
{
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
    SaveBindings();
}

namespace
{
    // How one movement key moves the direction bits: pressed across one of its partners' keys it
    // makes their diagonal, pressed across its opposite it replaces it; released, a diagonal falls
    // back to the partner's own direction.
    struct DirectionRule
    {
        uint32_t bit, opposite, group;
        struct Partner
        {
            uint32_t group, diagonal, single;
        } partners[2];
    };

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
        const DirectionRule& rule = kDirectionRules[action];
        if ((mask & rule.opposite) || !(mask & INPUT_DIRECTIONS))
            mask |= rule.bit;
        else if (mask & rule.partners[0].group)
            mask |= rule.partners[0].diagonal;
        else if (mask & rule.partners[1].group)
            mask |= rule.partners[1].diagonal;
        mask &= ~(INPUT_DIRECTIONS & ~rule.group);
    }

    void Release(uint32_t& mask, unsigned action)
    {
        const DirectionRule& rule = kDirectionRules[action];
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

    // Whether the control is pressed after the event (a pad's axis is let go at its centre); a pad
    // value of 0 leaves it as it was.
    bool PressedAfter(const InputEvent& event, bool pressed)
    {
        const bool pad = event.action == ACTION_PAD_X || event.action == ACTION_PAD_Y;
        if (!pad)
            return event.value != 0;
        return event.value == 0 ? pressed : event.value != -1;
    }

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
    if (!InMask(event->action))
        return;
    uint32_t held = m_mask;
    Apply(held, *event);
    m_mask = InputFlags(held);
    ToStep(*event);
}

void GameInput::ToStep(const InputEvent& event)
{
    const uint32_t bit = ControlBit(event.action);
    const bool pressed = PressedAfter(event, (m_pressed & bit) != 0);
    const bool changes = pressed != ((m_pressed & bit) != 0);
    if (!m_kept.empty() || (changes && (m_unseen & bit)))
    {
        m_kept.push_back(event);
        return;
    }
    uint32_t mask = m_stepMask;
    if (Apply(mask, event))
        m_changed = true;
    m_stepMask = InputFlags(mask);
    if (changes)
    {
        m_pressed ^= bit;
        m_unseen |= bit;
    }
}

void GameInput::ReleaseKept()
{
    m_unseen = 0;
    std::deque<InputEvent> kept;
    kept.swap(m_kept);
    for (const InputEvent& event : kept)
        ToStep(event);
}

void GameInput::Update(const float& dt)
{
    s_timeSinceChange += dt;
    if (m_changed)
    {
        if (g_CommandMotionManager)
            g_CommandMotionManager->Update(s_timeSinceChange);
        s_timeSinceChange = 0.0f;
        m_changed = false;
    }
    if (m_handler)
        m_handler->HandleInput(m_stepMask, m_mouseX, m_mouseY);
    if (g_Camera)
        g_Camera->SetMouseDelta(m_mouseX, m_mouseY);
    // This step has seen every change so far: the next one sees what was kept for it.
    ReleaseKept();
}

void GameInput::ClearActions()
{
    m_mask = InputFlags(0);
    m_stepMask = InputFlags(0);
    m_pressed = 0;
    m_unseen = 0;
    m_kept.clear();
}

void GameInput::Reset()
{
    m_mouseX = 0;
    m_mouseY = 0;
    if (g_Camera)
        g_Camera->SetMouseDelta(0, 0);
}

void GameInput::RestoreDefaultBindings()
{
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
        const KeyBinding binding{device.instance, object.object};
        WritePrivateProfileStringA(kMappingSection, entry.key, binding.ToText().c_str(), file.GetFile());
    }
}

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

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

GameInput::GameInput() : m_handler(nullptr), m_mask(InputFlags(0)), m_mouseX(0), m_mouseY(0), m_changed(false)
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

void GameInput::Press(unsigned action)
{
    const DirectionRule& rule = kDirectionRules[action];
    if ((m_mask & rule.opposite) || !(m_mask & INPUT_DIRECTIONS))
        Set(rule.bit);
    else if (m_mask & rule.partners[0].group)
        Set(rule.partners[0].diagonal);
    else if (m_mask & rule.partners[1].group)
        Set(rule.partners[1].diagonal);
    Clear(INPUT_DIRECTIONS & ~rule.group);
}

void GameInput::Release(unsigned action)
{
    const DirectionRule& rule = kDirectionRules[action];
    for (const DirectionRule::Partner& partner : rule.partners)
        if (m_mask & partner.diagonal)
            Set(partner.single);
    Clear(rule.group);
}

void GameInput::OnInputEvent(const InputEvent* event)
{
    const int value = event->value;
    switch (event->action)
    {
    case ACTION_UP:
    case ACTION_DOWN:
    case ACTION_LEFT:
    case ACTION_RIGHT:
        if (value)
            Press(event->action);
        else
            Release(event->action);
        break;
    case ACTION_MOUSE_X:
        m_mouseX += value;
        return;
    case ACTION_MOUSE_Y:
        m_mouseY += value;
        return;
    case ACTION_JUMP:
        // The jump bit alone does not run the special-move recognition.
        value ? Set(INPUT_JUMP) : Clear(INPUT_JUMP);
        return;
    case ACTION_PUNCH:
        value ? Set(INPUT_PUNCH) : Clear(INPUT_PUNCH);
        break;
    case ACTION_KICK:
        value ? Set(INPUT_KICK) : Clear(INPUT_KICK);
        break;
    case ACTION_STRAFE:
        value ? Set(INPUT_STRAFE) : Clear(INPUT_STRAFE);
        break;
    case ACTION_PAD_X:
        // -1 is the centre, 0 no change.
        if (value == -1)
        {
            if (m_mask & INPUT_UPISH)
                Set(INPUT_UP);
            else if (m_mask & INPUT_DOWNISH)
                Set(INPUT_DOWN);
            Clear(INPUT_LEFTISH | INPUT_RIGHTISH);
        }
        else if (value > 0)
            Press(ACTION_RIGHT);
        else if (value < -1)
            Press(ACTION_LEFT);
        break;
    case ACTION_PAD_Y:
        if (value == -1)
        {
            if (m_mask & INPUT_LEFTISH)
                Set(INPUT_LEFT);
            else if (m_mask & INPUT_RIGHTISH)
                Set(INPUT_RIGHT);
            Clear(INPUT_UPISH | INPUT_DOWNISH);
        }
        else if (value > 0)
            Press(ACTION_DOWN);
        else if (value < -1)
            Press(ACTION_UP);
        break;
    default:
        return;
    }
    m_changed = true;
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
        m_handler->HandleInput(m_mask, m_mouseX, m_mouseY);
    if (g_Camera)
        g_Camera->SetMouseDelta(m_mouseX, m_mouseY);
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

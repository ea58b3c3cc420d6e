/*
 * Feeds one input mask to each tracker in turn and acts on what its step reports. A tracker that
 * has taken its first input gets a fresh companion, so several attempts at one motion can run side
 * by side. Finished attempts are removed, except those of one-input motions, which are reset in
 * place. The mask then joins a buffer that grows until DisplayInputBuffer prints and empties it.
 */
#include "combat/CommandMotionManager.h"

#include "core/GameGlobals.h"
#include "core/GameInput.h"
#include "core/TrackedNew.h"

#include "ConsoleFunc0.h"

#include <iostream>

CommandMotionManager* g_CommandMotionManager = nullptr;

namespace
{
    const char* const kDisplayInputBuffer = "DisplayInputBuffer";

    // Keypad digits of the direction bits, in the order they are printed.
    const struct
    {
        InputFlags bit;
        char digit;
    } kKeypad[] = {
        {INPUT_UP, '8'},     {INPUT_DOWN, '2'},    {INPUT_LEFT, '4'},     {INPUT_RIGHT, '6'},
        {INPUT_UPLEFT, '7'}, {INPUT_UPRIGHT, '9'}, {INPUT_DOWNLEFT, '1'}, {INPUT_DOWNRIGHT, '3'},
    };

    // Returns a copy, so a tracker can count down and advance without touching the table. With no
    // table loaded, or an id outside it, the copy is the default record.
    CommandMotion Template(int attack)
    {
        return g_AttackMotions && IsAttackId(attack) ? g_AttackMotions[attack] : CommandMotion();
    }
}

CommandMotionManager::CommandMotionManager()
{
    // The templates must be loaded by now, because each tracker copies its inputs, window and flag
    // from them.
    for (int attack = ATK_Jab; attack < ATK_Count; ++attack)
        m_trackers.push_back(TRACKED_NEW CommandMotion(static_cast<AttackId>(attack)));
    m_displayFunction =
        TRACKED_NEW Vandrel::ConsoleFunc0<CommandMotionManager, void>(this, &CommandMotionManager::DisplayInputBuffer);
    g_Engine->AddConsoleFunction(kDisplayInputBuffer, m_displayFunction);
}

CommandMotionManager::~CommandMotionManager()
{
    for (CommandMotion* tracker : m_trackers)
        delete tracker;
    m_trackers.clear();
    // The console function points at this object; removed, it is ours to delete again.
    if (g_Engine)
    {
        g_Engine->RemoveConsoleFunction(kDisplayInputBuffer);
        delete m_displayFunction;
    }
}

void CommandMotionManager::Update(float elapsed)
{
    // Without a game input the step still runs, with an empty mask that is buffered like any
    // other.
    Update(g_GameInput ? g_GameInput->GetStepMask() : InputFlags(0), elapsed);
}

void CommandMotionManager::Update(InputFlags mask, float elapsed)
{
    // New trackers wait here until the loop is done; appended at once, they would be stepped with
    // the very mask that caused them.
    std::list<CommandMotion*> fresh;
    for (auto it = m_trackers.begin(); it != m_trackers.end();)
    {
        CommandMotion* tracker = *it;
        bool expired = false;
        bool advanced = false;
        tracker->Step(mask, elapsed, expired, advanced);
        // Expiry is handled before advancement, so a finished attempt adds no fresh tracker. That
        // is why a one-input motion is reset and not erased: nothing would replace it.
        if (expired)
        {
            // A single-input motion starts again at once; any other attempt is over.
            if (tracker->m_inputs.size() == 1)
            {
                *tracker = Template(tracker->m_attack);
                ++it;
            }
            else
            {
                delete tracker;
                it = m_trackers.erase(it);
            }
            continue;
        }
        // An attempt has just started: a fresh tracker lets the motion start again meanwhile.
        if (advanced && tracker->m_step == 1)
            fresh.push_back(TRACKED_NEW CommandMotion(Template(tracker->m_attack)));
        ++it;
    }
    m_trackers.splice(m_trackers.end(), fresh);
    m_inputBuffer.push_back(mask);
}

void CommandMotionManager::DisplayInputBuffer()
{
    for (InputFlags mask : m_inputBuffer)
    {
        for (const auto& key : kKeypad)
            if (mask & key.bit)
                std::cout << key.digit;
        // A button without a direction prints no 5: punch alone gives "P", up with punch "8P", and
        // neither direction nor button "5".
        if ((mask & (INPUT_DIRECTIONS | INPUT_PUNCH | INPUT_KICK)) == 0)
            std::cout << '5';
        if (mask & INPUT_PUNCH)
            std::cout << 'P';
        if (mask & INPUT_KICK)
            std::cout << 'K';
        std::cout << ' ';
    }
    std::cout << "\n\n";
    std::cout.flush();
    m_inputBuffer.clear();
}

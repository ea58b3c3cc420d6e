/*
 * Recognises input sequences that trigger attacks. LoadAttackMotions fills a table of templates,
 * and a motion constructed for an attack copies its inputs and window from there, so the table
 * must be loaded first. Step feeds one input mask at a time into such a copy; when the last input
 * matches, the attack enters the completed queue with its priority, and the Top, Pop and Has
 * functions read it from there.
 */
#include "combat/CommandMotion.h"

#include "combat/AttackData.h"
#include "core/TrackedNew.h"

#include "IniFile.h"

#include <iostream>

CommandMotion* g_AttackMotions = nullptr;
CompletedMotionQueue* g_CompletedMotions = nullptr;

namespace
{
    // The templates live in one tracked object (a tracked array would need the array release).
    struct MotionTable
    {
        CommandMotion templates[ATK_Count];
    };
    MotionTable* s_table = nullptr;
}

CommandMotion::CommandMotion() : m_attack(-1), m_step(0), m_window(1.0f), m_single(true), m_misses(0) {}

// Without a loaded table the motion keeps its attack but has no inputs, so it can never complete.
CommandMotion::CommandMotion(AttackId a) : CommandMotion()
{
    m_attack = a;
    if (g_AttackMotions && IsAttackId(a))
    {
        m_inputs = g_AttackMotions[a].m_inputs;
        m_window = g_AttackMotions[a].m_window;
        m_single = g_AttackMotions[a].m_single;
    }
}

bool CommandMotion::MatchInput(InputFlags input, InputFlags required)
{
    // Extra bits do no harm: required 5 is met by 7 but not by 4. A required mask of 0 would fit
    // any input, so it is ruled out.
    return required != 0 && (input & required) == required;
}

// The two flags are only ever raised here, so the caller must clear them beforehand.
void CommandMotion::Step(InputFlags mask, float elapsed, bool& expired, bool& advanced)
{
    if (m_attack == ATK_AirDash)
        std::cout << "Updating: " << AttackName(m_attack) << std::endl;
    // The window runs only after the first input, and before the new mask is looked at, so a late
    // input is lost. With a window of 1.0 and steps of 0.4 it falls to 0.6 and 0.2, and the third
    // step expires.
    if (m_step > 0)
    {
        if (elapsed > m_window)
        {
            expired = true;
            return;
        }
        m_window -= elapsed;
    }
    // A motion without inputs (or past its last one) matches nothing.
    const bool matched = m_step >= 0 && m_step < static_cast<int>(m_inputs.size()) && MatchInput(mask, m_inputs[m_step]);
    if (matched)
    {
        ++m_step;
        advanced = true;
        if (m_step == static_cast<int>(m_inputs.size()))
        {
            // Completion raises expired as well, so that flag alone does not mean failure.
            PushCompletedMotion(this);
            std::cout << "Completed: " << AttackName(m_attack) << std::endl;
            expired = true;
        }
        else
        {
            m_misses = 0;
            // The countdown has used up part of the window, so the next input gets the template's
            // full one.
            if (g_AttackMotions && IsAttackId(m_attack))
                m_window = g_AttackMotions[m_attack].m_window;
        }
        return;
    }
    // Before the first input nothing fails; neutral and button-only masks are never wrong.
    if (m_step == 0 || (mask & INPUT_DIRECTIONS) == 0)
        return;
    // Two wrong directions in a row of inputs are forgiven and the third ends the motion. The
    // count is per call, so a wrong direction held for three calls is enough.
    if (++m_misses > 2)
        expired = true;
}

std::ostream& operator<<(std::ostream& out, const CommandMotion& motion)
{
    out << motion.m_attack << ' ' << motion.m_window << ' ' << static_cast<int>(motion.m_single) << ' ' << "\t\t";
    for (InputFlags input : motion.m_inputs)
        out << static_cast<int>(input) << ' ';
    return out << "-1\n";
}

// Reads what the output operator writes: attack, window, single flag, then masks up to -1. A
// failed read ends the list too.
std::istream& operator>>(std::istream& in, CommandMotion& motion)
{
    int single = 0;
    in >> motion.m_attack >> motion.m_window >> single;
    motion.m_single = single != 0;
    motion.m_misses = 0;
    motion.m_step = 0;
    motion.m_inputs.clear();
    int mask;
    while (in >> mask && mask != -1)
        motion.m_inputs.push_back(static_cast<InputFlags>(mask));
    return in;
}

bool LoadAttackMotions(const String& path)
{
    // Frees an earlier table, so loading again does not leak it.
    FreeAttackMotions();
    s_table = TRACKED_NEW MotionTable();
    if (!s_table)
        return false;
    g_AttackMotions = s_table->templates;
    Vandrel::IniFile file(path);
    file.SetSection("Attack_Motion");
    const CommandMotion defaults;
    for (int id = 0; id < ATK_Count; ++id)
    {
        CommandMotion& motion = g_AttackMotions[id];
        file.Read(motion, g_AttackNames[id], defaults);
        // The attack indexes the attack data when the motion completes.
        if (!IsAttackId(motion.m_attack) && !motion.m_inputs.empty())
        {
            std::cerr << "Attack motions: \"" << g_AttackNames[id] << "\" enters the attack " << motion.m_attack
                      << ", which is no attack (0 to 23); the motion is left out." << std::endl;
            motion = defaults;
        }
    }
    // Means that the table exists; the file may have given it no motions.
    return true;
}

bool FreeAttackMotions()
{
    delete s_table;
    s_table = nullptr;
    g_AttackMotions = nullptr;
    return true;
}

bool PushCompletedMotion(const CommandMotion* motion)
{
    if (!g_CompletedMotions || !motion || !IsAttackId(motion->m_attack))
        return false;
    // Without attack data, completed motions all rank equally at 0.
    const int priority = g_AttackData ? g_AttackData[motion->m_attack].m_priority : 0;
    g_CompletedMotions->push({priority, static_cast<AttackId>(motion->m_attack)});
    return true;
}

void PopCompletedMotion()
{
    if (g_CompletedMotions && !g_CompletedMotions->empty())
        g_CompletedMotions->pop();
}

AttackId TopCompletedAttack()
{
    // Idle also stands for an empty queue; HasCompletedMotions tells the two apart.
    return HasCompletedMotions() ? g_CompletedMotions->top().m_attack : ATK_Idle;
}

bool HasCompletedMotions()
{
    return g_CompletedMotions && !g_CompletedMotions->empty();
}

bool GetAttackOfCategory(int category, int n, AttackId& out)
{
    if (!g_AttackData || !g_AttackMotions)
        return false;
    // Finds the match numbered n from 0, skipping id 0. The count falls only on a category match:
    // with n = 1 the first match lowers it to 0 and the second is returned. On failure out is
    // unchanged.
    for (int id = 1; id < ATK_Count; ++id)
        if (g_AttackData[id].m_category == category && n-- == 0)
        {
            out = static_cast<AttackId>(id);
            return true;
        }
    return false;
}

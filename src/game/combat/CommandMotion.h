// Attacks entered as command motions: one template per attack, read from "Data/AttackMotion.ini"
// into g_AttackMotions, and trackers copied from the templates that follow the input mask. A
// completed motion goes into g_CompletedMotions, highest attack priority on top.
#pragma once

#include "combat/AttackId.h"

#include "core/InputFlags.h"

#include "platform/String.h"

#include <iosfwd>
#include <queue>
#include <vector>

struct CommandMotion
{
    // The default record: no attack, no inputs.
    CommandMotion();
    // A tracker at step 0 for attack a, with the template's inputs, window and flag.
    explicit CommandMotion(AttackId a);

    // One change of the input mask, elapsed seconds after the previous one. Sets expired when the
    // attempt is over (completed, timed out or too many wrong directions) and advanced when the
    // mask matched the next input.
    void Step(InputFlags mask, float elapsed, bool& expired, bool& advanced);
    // Every bit of required must be in input; a required mask of 0 never matches.
    static bool MatchInput(InputFlags input, InputFlags required);

    const std::vector<InputFlags>& GetInputs() const { return m_inputs; }
    void SetWindow(float window) { m_window = window; }
    void SetSingle(bool single) { m_single = single; }
    void SetInputs(const std::vector<InputFlags>& inputs) { m_inputs = inputs; }

    int m_attack;       // AttackId, -1 for none
    int m_step;         // inputs matched so far
    float m_window;     // seconds allowed between two matched inputs; in a tracker, the time left
    bool m_single;      // read and copied, otherwise unused
    int m_misses;       // wrong directions since the last matched input
    std::vector<InputFlags> m_inputs;
};

// The text form: attack, window and flag, two tabs, the masks and -1. Extraction fails when the
// text ends or holds a non-number before the -1.
std::ostream& operator<<(std::ostream& out, const CommandMotion& motion);
std::istream& operator>>(std::istream& in, CommandMotion& motion);

// ATK_Count templates indexed by AttackId between LoadAttackMotions and FreeAttackMotions.
extern CommandMotion* g_AttackMotions;

// (Re)loads the templates from section "Attack_Motion"; a missing file or key gives the default
// record, and so does (with a warning) a motion for an attack outside 0 to 23.
bool LoadAttackMotions(const String& path);
bool FreeAttackMotions();

struct CompletedMotion
{
    int m_priority;
    AttackId m_attack;
};

struct LowerMotionPriority
{
    bool operator()(const CompletedMotion& a, const CompletedMotion& b) const { return a.m_priority < b.m_priority; }
};

typedef std::priority_queue<CompletedMotion, std::vector<CompletedMotion>, LowerMotionPriority> CompletedMotionQueue;

// Made by Game::Init, filled by the input step and emptied by the player in the same game step.
extern CompletedMotionQueue* g_CompletedMotions;

// Pushes the motion's attack with its priority from the attack data; false without a queue or
// for an attack outside the table.
bool PushCompletedMotion(const CommandMotion* motion);
void PopCompletedMotion();
// The attack on top, ATK_Idle when the queue is empty.
AttackId TopCompletedAttack();
bool HasCompletedMotions();

// Among the attacks 1 to 23, the (n+1)-th of the category; false when there is none or the data
// is not loaded.
bool GetAttackOfCategory(int category, int n, AttackId& out);

// The rules of every attack, read from "Data/AttackData.ini" into the global table g_AttackData.
#pragma once

#include "combat/AttackId.h"

#include "platform/String.h"

#include <iosfwd>
#include <vector>

struct AttackData
{
    int m_id = -1;                  // as written in the file; the table is indexed by position
    int m_damage = 0;               // before the move's scale and the attacker's damage factor
    int m_energyCost = 0;           // energy needed when m_needsEnergy is set (never spent)
    int m_value6 = 0;               // kept, unused
    int m_value4 = 0;               // kept, unused
    int m_priority = 0;             // higher completed motions are taken first
    float m_chainTime = 0.0f;       // seconds before a following attack may cut in
    float m_comboWindow = 0.0f;     // seconds after which a combo resting here is over
    int m_cost = 0;                 // experience price on the purchase screen
    bool m_flag9 = false;           // kept, unused
    std::vector<AttackId> m_successors;
    std::vector<AttackId> m_predecessors;   // built after loading
    int m_category = -1;            // page of the purchase screen
    bool m_airOnly = false;
    bool m_flag13 = false;          // kept, unused
    bool m_needsEnergy = false;
};

// The text form: fourteen values, two tabs, the successors and -1. Extraction fails (and the ini
// read keeps the default record) when the text ends or holds a non-number before the -1.
std::ostream& operator<<(std::ostream& out, const AttackData& data);
std::istream& operator>>(std::istream& in, AttackData& data);

// ATK_Count records indexed by AttackId between LoadAttackData and FreeAttackData, else null.
extern AttackData* g_AttackData;

// (Re)loads the table from section "Attack_Data"; a missing file or key gives the default record,
// successor ids outside 0 to 23 are dropped with a warning.
bool LoadAttackData(const String& path);
bool FreeAttackData();
// Fills every record's m_predecessors from the successor lists.
void BuildPredecessors();

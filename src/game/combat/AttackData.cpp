/*
 * Loads the attack table from an ini section, one key per attack name, and links the records to
 * each other. Loading frees the old table, reads the records, drops successor ids outside the
 * table, and then derives the predecessor lists from what is left. g_AttackData points into the
 * table owned here, so pointers to records die with a reload.
 */
#include "combat/AttackData.h"

#include "core/TrackedNew.h"

#include "IniFile.h"

#include <algorithm>
#include <iostream>

AttackData* g_AttackData = nullptr;

namespace
{
    // The records live in one tracked object (a tracked array would need the array release).
    struct AttackTable
    {
        AttackData records[ATK_Count];
    };
    AttackTable* s_table = nullptr;
}

std::ostream& operator<<(std::ostream& out, const AttackData& data)
{
    // The field order is the file format and differs from the order in the struct; operator>> must
    // read the same sequence.
    out << data.m_id << ' ' << data.m_damage << ' ' << data.m_energyCost << ' ' << data.m_value4 << ' '
        << data.m_priority << ' ' << data.m_value6 << ' ' << data.m_chainTime << ' ' << data.m_comboWindow << ' '
        << data.m_flag9 << ' ' << data.m_cost << ' ' << data.m_category << ' ' << data.m_airOnly << ' '
        << data.m_flag13 << ' ' << data.m_needsEnergy << ' ' << "\t\t";
    for (AttackId successor : data.m_successors)
        out << static_cast<int>(successor) << ' ';
    return out << "-1\n";
}

std::istream& operator>>(std::istream& in, AttackData& data)
{
    in >> data.m_id >> data.m_damage >> data.m_energyCost >> data.m_value4 >> data.m_priority >> data.m_value6 >>
        data.m_chainTime >> data.m_comboWindow >> data.m_flag9 >> data.m_cost >> data.m_category >> data.m_airOnly >>
        data.m_flag13 >> data.m_needsEnergy;
    // The record may already hold a list, and the loop below appends.
    data.m_successors.clear();
    int id;
    // For "9 10 -1" this stores 9 and 10 and stops; text that ends before the -1 leaves the stream
    // failed.
    while (in >> id && id != -1)
        data.m_successors.push_back(static_cast<AttackId>(id));
    return in;
}

namespace
{
    // Out-of-range successors would index the table: they are left out.
    void DropBadSuccessors(AttackData& data, const char* name)
    {
        auto bad = [](AttackId id) { return !IsAttackId(id); };
        for (AttackId id : data.m_successors)
            if (bad(id))
                std::cerr << "Attack data: \"" << name << "\" names the successor " << static_cast<int>(id)
                          << ", which is no attack (0 to 23); it is left out." << std::endl;
        data.m_successors.erase(std::remove_if(data.m_successors.begin(), data.m_successors.end(), bad),
                                data.m_successors.end());
    }
}

bool LoadAttackData(const String& path)
{
    FreeAttackData();
    s_table = TRACKED_NEW AttackTable();
    if (!s_table)
        return false;
    g_AttackData = s_table->records;
    Vandrel::IniFile file(path);
    file.SetSection("Attack_Data");
    const AttackData defaults;
    for (int id = 0; id < ATK_Count; ++id)
    {
        file.Read(g_AttackData[id], g_AttackNames[id], defaults);
        DropBadSuccessors(g_AttackData[id], g_AttackNames[id]);
    }
    // Done after the loop, since a record's predecessors can come from any other record.
    BuildPredecessors();
    return true;
}

bool FreeAttackData()
{
    delete s_table;
    s_table = nullptr;
    g_AttackData = nullptr;
    return true;
}

void BuildPredecessors()
{
    if (!g_AttackData)
        return;
    // Cleared first so that a second call does not double the entries.
    for (int id = 0; id < ATK_Count; ++id)
        g_AttackData[id].m_predecessors.clear();
    // If Jab (1) lists Hook (4) as a successor, record 4 gets 1 among its predecessors.
    for (int id = 0; id < ATK_Count; ++id)
        for (AttackId successor : g_AttackData[id].m_successors)
            if (IsAttackId(successor))
                g_AttackData[successor].m_predecessors.push_back(static_cast<AttackId>(id));
}

/*
 * Loads small attack tables from text and compares the resulting records, then checks a record's
 * stream operators. A line holds a key, fourteen values and a list of successor ids closed by -1;
 * one that can't be read in full leaves its attack with the default record. Predecessors are
 * derived from the successors, so a test loads a table first and then looks at both ends of a
 * link.
 */
#include "CombatDataFixture.h"
#include "StreamCapture.h"

#include <sstream>

namespace
{
    using Successors = std::vector<AttackId>;

    // Predecessors are left to the callers, because a default record can still have some when
    // another attack names it as a successor.
    void ExpectDefaultRecord(const AttackData& data)
    {
        EXPECT_EQ(-1, data.m_id);
        EXPECT_EQ(0, data.m_damage);
        EXPECT_EQ(0, data.m_priority);
        EXPECT_EQ(0.0f, data.m_chainTime);
        EXPECT_EQ(0.0f, data.m_comboWindow);
        EXPECT_EQ(0, data.m_cost);
        EXPECT_FALSE(data.m_flag9);
        EXPECT_EQ(-1, data.m_category);
        EXPECT_FALSE(data.m_airOnly);
        EXPECT_FALSE(data.m_needsEnergy);
        EXPECT_TRUE(data.m_successors.empty());
    }
}

using AttackDataTest = CombatDataFixture;

TEST_F(AttackDataTest, TheJabRecordReadsEveryFieldAndLinksItsSuccessorsBack)
{
    LoadAttacks("Jab=1 10 3 4 5 6 0.2 0.5 1 100 2 0 1 1 1 2 -1\n");
    const AttackData& jab = Attack(ATK_Jab);
    EXPECT_EQ(1, jab.m_id);
    EXPECT_EQ(10, jab.m_damage);
    EXPECT_EQ(3, jab.m_energyCost);
    EXPECT_EQ(4, jab.m_value4);
    EXPECT_EQ(5, jab.m_priority);
    EXPECT_EQ(6, jab.m_value6);
    EXPECT_FLOAT_EQ(0.2f, jab.m_chainTime);
    EXPECT_FLOAT_EQ(0.5f, jab.m_comboWindow);
    EXPECT_TRUE(jab.m_flag9);
    EXPECT_EQ(100, jab.m_cost);
    EXPECT_EQ(2, jab.m_category);
    EXPECT_FALSE(jab.m_airOnly);
    EXPECT_TRUE(jab.m_flag13);
    EXPECT_TRUE(jab.m_needsEnergy);
    EXPECT_EQ((Successors{ATK_Jab, ATK_ShortUppercut}), jab.m_successors);
    EXPECT_EQ((Successors{ATK_Jab}), Attack(ATK_Jab).m_predecessors);
    // The short uppercut has no line of its own here, yet it is linked: default records get
    // predecessors too.
    EXPECT_EQ((Successors{ATK_Jab}), Attack(ATK_ShortUppercut).m_predecessors);
    // Every other key is missing and gives the default record.
    ExpectDefaultRecord(Attack(ATK_Idle));
    ExpectDefaultRecord(Attack(ATK_AirDash));
}

TEST_F(AttackDataTest, KeysWithBlanksAndAnyLetterCaseAreFound)
{
    LoadAttacks("short uppercut = 2 12 0 0 6 0 0.3 0.6 0 150 1 0 0 0 -1\nAIR DASH=23 0 0 0 9 0 0 1 0 0 3 1 0 0 -1\n");
    EXPECT_EQ(12, Attack(ATK_ShortUppercut).m_damage);
    EXPECT_EQ(1, Attack(ATK_ShortUppercut).m_category);
    EXPECT_TRUE(Attack(ATK_AirDash).m_airOnly);
}

TEST_F(AttackDataTest, MalformedValuesGiveTheDefaultRecord)
{
    const std::string tail = " 0 0 0 0 0 0 0 0 0 0 0 0 0";
    // Values read before the bad spot must not survive, not even the leading 1 and 10.
    const struct
    {
        const char* what;
        std::string value;
    } cases[] = {
        {"no -1 after the last successor", "1 10 0 0 5 0 0.2 0.5 0 100 0 0 0 0 1 2"},
        {"a word among the values", "1 10 0 zero 5 0 0.2 0.5 0 100 0 0 0 0 1 -1"},
        {"a word among the successors", "1 10 0 0 5 0 0.2 0.5 0 100 0 0 0 0 1 x -1"},
        {"a flag of 2", "1 10 0 0 5 0 0.2 0.5 2 100 0 0 0 0 -1"},
        {"too few values", "1 10 0 0 5"},
        {"an empty value", ""},
        {"a value longer than the read buffer", "1 10 0 0 5 0 0.2 0.5 0 100 0 0 0 0" + std::string(600, ' ') + " 1 -1"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        LoadAttacks("Jab=" + c.value + "\n");
        ExpectDefaultRecord(Attack(ATK_Jab));
        // Several of the values list 1, the jab itself, as a successor. An entry here would mean a
        // rejected line had still been linked.
        EXPECT_TRUE(Attack(ATK_Jab).m_predecessors.empty());
    }
}

TEST_F(AttackDataTest, SuccessorsOutsideTheTableAreDroppedWithAWarning)
{
    // Must exist before the load, since the warnings are written while loading.
    TestSupport::CerrCapture errors;
    // 24 is one past the last id, 23. Of the negative numbers only -1 ends the list: -2 is dropped
    // and reading goes on to 99 and 9.
    LoadAttacks("Idle=0 0 0 0 0 0 0 0 0 0 -1 0 0 0 1 24 -2 99 9 -1\n");
    EXPECT_EQ((Successors{ATK_Jab, ATK_SnapKick}), Attack(ATK_Idle).m_successors);
    EXPECT_EQ((Successors{ATK_Idle}), Attack(ATK_SnapKick).m_predecessors);
    const std::string text = errors.Text();
    EXPECT_NE(std::string::npos, text.find("\"Idle\" names the successor 24"));
    EXPECT_NE(std::string::npos, text.find("successor -2"));
    EXPECT_NE(std::string::npos, text.find("successor 99"));
}

TEST_F(AttackDataTest, AnAttackThatFollowsItselfIsItsOwnPredecessor)
{
    // Snap Kick comes first in the text, but its predecessors are expected in id order: 1, then 9.
    LoadAttacks("Snap Kick=9 8 0 0 4 0 0.25 0.6 0 50 1 0 0 0 9 -1\nJab=1 10 0 0 5 0 0.2 0.5 0 100 0 0 0 0 9 -1\n");
    EXPECT_EQ((Successors{ATK_Jab, ATK_SnapKick}), Attack(ATK_SnapKick).m_predecessors);
}

TEST_F(AttackDataTest, AMissingFileGivesTwentyFourDefaultRecords)
{
    // A missing file is no failure: the load returns true and the table is filled with defaults.
    ASSERT_TRUE(LoadAttackData("Data/NoSuchFile.ini"));
    for (int id = 0; id < ATK_Count; ++id)
    {
        SCOPED_TRACE(id);
        ExpectDefaultRecord(Attack(static_cast<AttackId>(id)));
        EXPECT_TRUE(Attack(static_cast<AttackId>(id)).m_predecessors.empty());
    }
}

TEST_F(AttackDataTest, ReloadingReplacesTheTableWithFreshPredecessors)
{
    LoadAttacks("Jab=1 10 0 0 5 0 0.2 0.5 0 100 0 0 0 0 1 2 -1\n");
    LoadAttacks("Jab=1 10 0 0 5 0 0.2 0.5 0 100 0 0 0 0 2 -1\n");
    // The first load made the jab follow itself; that link must not carry over.
    EXPECT_TRUE(Attack(ATK_Jab).m_predecessors.empty());
    EXPECT_EQ((Successors{ATK_Jab}), Attack(ATK_ShortUppercut).m_predecessors);
    EXPECT_TRUE(FreeAttackData());
    EXPECT_EQ(nullptr, g_AttackData);
}

TEST_F(AttackDataTest, TheTextFormRoundTrips)
{
    const AttackData defaults;
    std::ostringstream text;
    text << defaults;
    // Fourteen values, two tabs, then the -1 that closes the empty successor list.
    EXPECT_EQ("-1 0 0 0 0 0 0 0 0 0 -1 0 0 0 \t\t-1\n", text.str());

    AttackData record;
    record.m_id = 12;
    record.m_damage = 22;
    record.m_energyCost = 40;
    record.m_value4 = 4;
    record.m_priority = 7;
    record.m_value6 = 6;
    record.m_chainTime = 0.35f;
    record.m_comboWindow = 0.9f;
    record.m_flag9 = true;
    record.m_cost = 300;
    record.m_category = 1;
    record.m_airOnly = true;
    record.m_flag13 = true;
    record.m_needsEnergy = true;
    record.m_successors = {ATK_Idle, ATK_Roundhouse};
    std::ostringstream written;
    written << record;
    EXPECT_EQ("12 22 40 4 7 6 0.35 0.9 1 300 1 1 1 1 \t\t0 12 -1\n", written.str());

    // Comparing text covers the values that are written; predecessors are not part of it.
    std::istringstream in(written.str());
    AttackData read;
    ASSERT_TRUE(in >> read);
    std::ostringstream again;
    again << read;
    EXPECT_EQ(written.str(), again.str());
}

// The attack table, the motion templates and the completed-motion queue made from ini text in a
// working directory of the test's own, against the fake engine; all freed at the end.
#pragma once

#include "FakeEngine.h"
#include "ScratchWorkingDir.h"

#include "combat/AttackData.h"
#include "combat/CommandMotion.h"

#include <gtest/gtest.h>

#include <string>

class CombatDataFixture : public ::testing::Test
{
protected:
    void SetUp() override { engine.Install(); }
    void TearDown() override
    {
        FreeAttackData();
        FreeAttackMotions();
        delete g_CompletedMotions;
        g_CompletedMotions = nullptr;
    }

    // Writes "Data/AttackData.ini" with section "Attack_Data" holding the given lines and loads it.
    void LoadAttacks(const std::string& lines)
    {
        directory.Write("Data/AttackData.ini", "[Attack_Data]\n" + lines);
        ASSERT_TRUE(LoadAttackData("Data/AttackData.ini"));
    }

    // Writes "Data/AttackMotion.ini" with section "Attack_Motion" and loads it.
    void LoadMotions(const std::string& lines)
    {
        directory.Write("Data/AttackMotion.ini", "[Attack_Motion]\n" + lines);
        ASSERT_TRUE(LoadAttackMotions("Data/AttackMotion.ini"));
    }

    // Empties the completed-motion queue into a list, top first.
    std::vector<AttackId> DrainCompleted()
    {
        std::vector<AttackId> attacks;
        while (HasCompletedMotions())
        {
            attacks.push_back(TopCompletedAttack());
            PopCompletedMotion();
        }
        return attacks;
    }

    const AttackData& Attack(AttackId id) const { return g_AttackData[id]; }

    ScratchWorkingDir directory;
    FakeEngine engine;
};

// The attack table and the motion templates made from ini text in a working directory of the
// test's own, against the fake engine; both freed at the end.
#pragma once

#include "FakeEngine.h"
#include "ScratchWorkingDir.h"

#include "combat/AttackData.h"

#include <gtest/gtest.h>

#include <string>

class CombatDataFixture : public ::testing::Test
{
protected:
    void SetUp() override { engine.Install(); }
    void TearDown() override { FreeAttackData(); }

    // Writes "Data/AttackData.ini" with section "Attack_Data" holding the given lines and loads it.
    void LoadAttacks(const std::string& lines)
    {
        directory.Write("Data/AttackData.ini", "[Attack_Data]\n" + lines);
        ASSERT_TRUE(LoadAttackData("Data/AttackData.ini"));
    }

    const AttackData& Attack(AttackId id) const { return g_AttackData[id]; }

    ScratchWorkingDir directory;
    FakeEngine engine;
};

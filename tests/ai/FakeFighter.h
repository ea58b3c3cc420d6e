// A fighter for the AI's machines, ring and handler: records each step and action it is asked for
// ("CombatIdle 0.01", "StopMove") and reports the life and removal state it is given.
#pragma once

#include "ai/AIFighter.h"

#include <sstream>
#include <string>
#include <vector>

// The ring slot is not faked: GetRingSlot comes from AIFighter, so the ring tests exercise the
// real bookkeeping. The public fields are set by a test to steer what the queries report.
class FakeFighter : public AIFighter
{
public:
    // Steps and actions share this list in the order they were called; the const queries leave no
    // entry.
    std::vector<std::string> calls;
    bool alive = true;
    bool readyToRemove = false;
    bool destroyed = false;
    std::vector<D3DXVECTOR3> sensors;
    // Compared by address and never dereferenced here.
    const Vandrel::IModel* model = nullptr;

    void FollowPath(float dt) override { Step("FollowPath", dt); }
    void DieStep(float dt) override { Step("DieStep", dt); }
    void CombatIdle(float dt) override { Step("CombatIdle", dt); }
    void CombatMoveIn(float dt) override { Step("CombatMoveIn", dt); }
    void CombatMoveOut(float dt) override { Step("CombatMoveOut", dt); }
    void CombatAttack(float dt) override { Step("CombatAttack", dt); }

    // Records the request without deleting anything, so a fighter on the stack can still be
    // inspected afterwards.
    void Destroy() override
    {
        destroyed = true;
        calls.push_back("Destroy");
    }
    void StopMove() override { calls.push_back("StopMove"); }
    void ResumeMove() override { calls.push_back("ResumeMove"); }
    void TogglePause() override { calls.push_back("TogglePause"); }
    void IgnoreTriggers() override { calls.push_back("IgnoreTriggers"); }
    void AcknowledgeTriggers() override { calls.push_back("AcknowledgeTriggers"); }
    void ToggleDiagnostics() override { calls.push_back("ToggleDiagnostics"); }
    void Clear() override { calls.push_back("Clear"); }
    void Reset() override { calls.push_back("Reset"); }

    bool ReadyToRemove() const override { return readyToRemove; }
    bool IsAlive() const override { return alive; }
    // Refers to the fake's own vector, so later changes to it show through.
    const std::vector<D3DXVECTOR3>& GetSensors() const override { return sensors; }
    void DrawDiagnostics(Vandrel::IFont*) override { calls.push_back("DrawDiagnostics"); }
    // The null check keeps a null argument from matching a fake that has no model.
    bool HasModel(const Vandrel::IModel* m) const override { return m && m == model; }

private:
    // Default stream formatting drops trailing zeros, so expected strings read "CombatIdle 0.01",
    // and a time of zero would appear as 0.
    void Step(const char* name, float dt)
    {
        std::ostringstream line;
        line << name << ' ' << dt;
        calls.push_back(line.str());
    }
};

// An enemy fighter: a character that no player drives. Each step its behaviour machine plans a
// path through the path volumes to its slot in the ring around the player, steers along it by
// turning and feeding the character the input bits a player's keys would, fights from the slot
// (at most two fighters attack at once), and fades out once dead.
#pragma once

#include "ai/AIFighter.h"
#include "ai/AIMessage.h"
#include "combat/Character.h"

#include <list>
#include <vector>

class BehaviorSM;
class PathVolume;
struct Trigger;

// v turned by angle about axis (not normalised first).
void RotateAboutAxis(D3DXVECTOR3& v, const D3DXVECTOR3& axis, float angle);
// The horizontal unit vector from one point to another; zero when they are above each other.
D3DXVECTOR3 HorizontalDirection(const D3DXVECTOR3& from, const D3DXVECTOR3& to);
float DistanceSq(const D3DXVECTOR3& a, const D3DXVECTOR3& b);

class AIEntity : public Character, public AIFighter
{
public:
    // Attackers at once, at most.
    static constexpr int kMaxAttackers = 2;
    // Attacks started in one chain, at most.
    static constexpr int kMaxChain = 10;
    // Detours one plan may insert, at most (the count may pass it by the last recursion).
    static constexpr int kMaxDetours = 16;
    static constexpr float kDummyHitPoints = 400000.0f;
    // Seconds a body lies before it fades, and between alpha steps.
    static constexpr float kFadeDelay = 5.0f;
    static constexpr float kFadeStep = 0.01f;
    // Seconds without moving while trying to before the unstick turn.
    static constexpr float kStuckTime = 2.5f;

    AIEntity(String model, int id, const D3DXVECTOR3* origin, float angle, int behaviourBits);
    ~AIEntity() override;

    void Update(float dt) override;
    // The player's trigger (mask exactly 1) alerts the fighter unless it ignores triggers.
    bool OnTrigger(const Trigger* trigger, float dt);
    // Offers the trigger system's triggers once its cooldown has run out.
    void OfferTriggers(float dt);

    // The machines' steps.
    void FollowPath(float dt) override;
    void DieStep(float dt) override;
    void CombatIdle(float dt) override;
    void CombatMoveIn(float dt) override;
    void CombatMoveOut(float dt) override;
    void CombatAttack(float dt) override;

    // The console's actions.
    void Destroy() override;
    void StopMove() override { m_mayMove = false; }
    void ResumeMove() override { m_mayMove = true; }
    void TogglePause() override;
    void IgnoreTriggers() override { m_acknowledgeTriggers = false; }
    void AcknowledgeTriggers() override { m_acknowledgeTriggers = true; }
    void ToggleDiagnostics() override { m_diagnostics = !m_diagnostics; }
    void Clear() override {}
    void Reset() override {}

    bool ReadyToRemove() const override { return m_readyToRemove; }
    bool IsAlive() const override { return GetHitPoints() > 0; }
    const std::vector<D3DXVECTOR3>& GetSensors() const override { return m_sensors; }
    void DrawDiagnostics(Vandrel::IFont* font) override;
    bool HasModel(const Vandrel::IModel* model) const override { return model && model == GetModel(); }

    int GetId() const { return m_id; }
    int GetBehaviourBits() const { return m_behaviourBits; }
    const BehaviorSM& GetBehaviour() const { return *m_behaviour; }
    bool IsAttacker() const { return m_attacker; }
    bool IsDiagnosticsOn() const { return m_diagnostics; }
    bool AcknowledgesTriggers() const { return m_acknowledgeTriggers; }
    bool MayMove() const { return m_mayMove; }
    bool IsUnsticking() const { return m_unsticking; }
    float GetTriggerCooldown() const { return m_triggerCooldown; }
    BYTE GetFadeAlpha() const { return m_fadeAlpha; }
    int GetChainCount() const { return m_chainCount; }
    // Seconds until the next combat decision.
    float GetAttackPause() const { return m_attackPause; }
    const std::list<D3DXVECTOR3>& GetPath() const { return m_path; }
    const std::list<D3DXVECTOR3>& GetGoals() const { return m_goals; }
    void SetGoal(const D3DXVECTOR3& goal);
    void ClearPath() { m_path.clear(); }
    void SetPointTolerance(float tolerance) { m_pointTolerance = tolerance; }

    // The attacker count all fighters share.
    static int GetAttackerCount() { return s_attackers; }

    // Navigation, for the steps above.
    bool PlanPath();
    void SteerAlongPath(float dt);
    // Turns the facing toward a horizontal direction at about 4 pi radians per second.
    void MoveStep(const D3DXVECTOR3& desired, float dt);
    void AvoidObstacles(const D3DXVECTOR3& start, const D3DXVECTOR3& extents, const D3DXVECTOR3& target);
    PathVolume* FindCurrentVolume() const;

private:
    void SetAttackSet();
    void Send(int type, float dt);
    void StuckTest(float dt);
    void RefreshSensors();
    // Faces the player unless the unstick turn holds the facing.
    void FacePlayer(const D3DXVECTOR3& playerPosition, float dt);
    // Gives up the attacker place when it holds one.
    void LeaveAttackers();
    // Where the fighter's ring slot is; the player's position when it has none.
    D3DXVECTOR3 SlotPosition(const D3DXVECTOR3& playerPosition) const;
    D3DXVECTOR3 ModelPosition() const;
    D3DXVECTOR3 HalfExtents() const;
    // The detour round what blocks the way from start to target: the side whose first point lies
    // nearer (clockwise on a tie); empty when the way is free or no side is.
    std::list<D3DXVECTOR3> ChooseDetour(const D3DXVECTOR3& start, const D3DXVECTOR3& extents,
                                        const D3DXVECTOR3& target);
    // A detour point beside the obstacle in the given sense and the detour on from it, or none.
    std::list<D3DXVECTOR3> ProbeDetour(const D3DXVECTOR3& start, const D3DXVECTOR3& extents,
                                       const D3DXVECTOR3& target, bool counterclockwise);
    bool ProbesBlocked(const D3DXVECTOR3& start, const D3DXVECTOR3& extents);
    // Plans afresh toward goal and steers round what blocks the way to the first point.
    void PlanToward(const D3DXVECTOR3& goal, float tolerance);

    BehaviorSM* m_behaviour;
    bool m_acknowledgeTriggers;
    bool m_diagnostics;
    bool m_readyToRemove;
    bool m_mayMove;
    bool m_ringMode;
    bool m_chasePlayer;
    bool m_attacker;
    bool m_chaining;
    bool m_usePath;
    bool m_firstMoveIn;
    int m_canLose;
    int m_behaviourBits;
    float m_pointTolerance;
    float m_triggerCooldown;
    float m_attackPause;
    int m_triggerMask;
    int m_id;
    BYTE m_fadeAlpha;
    float m_fadeDelay;
    float m_fadeStep;
    std::list<D3DXVECTOR3> m_goals;
    std::list<D3DXVECTOR3> m_path;
    int m_chainCount;
    D3DXVECTOR3 m_probeDir;
    D3DXVECTOR3 m_lastPosition;
    bool m_tryingToMove;
    bool m_unsticking;
    float m_stuckTime;
    float m_moveOutTime;
    std::vector<D3DXVECTOR3> m_sensors;

    static int s_attackers;
    static int s_detours;
};

// The level's player, which the fighters go for; null when there is none.
Character* GetLevelPlayer();

// The fighter's combat steps: waiting by its ring slot, closing in, backing off and chaining
// attacks, with at most two fighters attacking at once.
#include "ai/AIEntity.h"

#include "ai/AIHandler.h"
#include "core/GameGlobals.h"

#include "platform/crt.h"

namespace
{
    // Squared distances: how much farther than its slot a waiting fighter may stand, how near it
    // closes in, and how far an attacker may be from the player.
    const float kSlotReachSq = 10000.0f;
    // Closing in ends about 28 units from the player, while an attacker is sent in again only
    // beyond about 35 units (the square root of 1200). The gap keeps small movements from flipping
    // a fighter between the two.
    const float kCloseInSq = 800.0f;
    const float kAttackReachSq = 1200.0f;
    const float kMaxMoveOutTime = 2.0f;

    // Seconds before the next combat decision: 0.1 to 2.0.
    float RandomPause()
    {
        return static_cast<float>(rand() % 20 + 1) / 10.0f;
    }
}

void AIEntity::FacePlayer(const D3DXVECTOR3& playerPosition, float dt)
{
    if (!m_unsticking)
        MoveStep(HorizontalDirection(m_position, playerPosition), dt);
}

void AIEntity::LeaveAttackers()
{
    // The flag and the shared count change together, so a call for a fighter that holds no attack
    // place leaves the count alone.
    if (m_attacker)
        --s_attackers;
    m_attacker = false;
}

D3DXVECTOR3 AIEntity::SlotPosition(const D3DXVECTOR3& playerPosition) const
{
    D3DXVECTOR3 slot = playerPosition;
    if (g_AIHandler)
        g_AIHandler->GetRing().GetSlotPosition(&slot, m_ringSlot);
    return slot;
}

void AIEntity::CombatIdle(float dt)
{
    Character* player = GetLevelPlayer();
    if (!player)
        return;
    const D3DXVECTOR3 target = player->m_position;
    FacePlayer(target, dt);
    const D3DXVECTOR3 slot = SlotPosition(target);
    // Both distances are measured from the player, so the side the fighter stands on does not
    // matter. With a slot 100 units away the limit is 10000 + 10000 = 20000, about 141 units.
    if (DistanceSq(ModelPosition(), target) <= DistanceSq(slot, target) + kSlotReachSq)
    {
        m_attackPause -= dt;
        if (m_attackPause > 0.0f)
            return;
        if (!m_attacker)
        {
            // With no place free the pause stays at or below zero, so the fighter asks again on
            // each following step.
            if (s_attackers < kMaxAttackers)
            {
                Send(MSG_MoveIn, dt);
                m_attacker = true;
                ++s_attackers;
            }
        }
        else
        {
            m_attackPause = RandomPause() + 1.0f;
            Send(MSG_Attack, dt);
        }
        return;
    }
    // Too far from the slot: back to the path.
    Send(MSG_Disengage, dt);
    m_attackPause = RandomPause() + 1.0f;
    LeaveAttackers();
}

void AIEntity::CombatMoveIn(float dt)
{
    Character* player = GetLevelPlayer();
    if (!player)
        return;
    const D3DXVECTOR3 target = player->m_position;
    if (m_path.empty())
        m_usePath = false;
    if (m_firstMoveIn)
    {
        m_usePath = true;
        m_path.clear();
        SetGoal(target);
        m_pointTolerance = 50.0f;
        // Without a planned path the fighter heads straight for the player.
        if (!PlanPath())
            m_usePath = false;
        m_firstMoveIn = false;
    }
    if (m_usePath)
    {
        // The player moves, so the path is planned anew each step. If that fails the path stays
        // empty, and the next step switches to the direct approach.
        PlanToward(target, 32.0f);
        if (m_mayMove && !m_path.empty())
            SteerAlongPath(dt);
    }
    else
        FacePlayer(target, dt);

    HandleInput(INPUT_UP, 0, 0);
    m_tryingToMove = true;

    if (DistanceSq(target, ModelPosition()) < kCloseInSq)
    {
        Send(MSG_Idle, dt);
        // A zero pause lets a fighter that still holds its attack place strike on its next idle
        // step.
        m_attackPause = 0.0f;
        m_firstMoveIn = true;
        m_usePath = true;
        m_path.clear();
        m_goals.clear();
    }
}

void AIEntity::CombatMoveOut(float dt)
{
    Character* player = GetLevelPlayer();
    if (!player)
        return;
    const D3DXVECTOR3 target = player->m_position;
    FacePlayer(target, dt);
    // This clock also runs during the pause below: after a pause of 1.5 seconds, about 0.5 seconds
    // remain for stepping back.
    m_moveOutTime += dt;
    m_attackPause -= dt;
    if (m_attackPause > 0.0f)
        return;
    HandleInput(INPUT_DOWN, 0, 0);
    m_tryingToMove = true;
    const bool nearSlot = DistanceSq(ModelPosition(), target) <= DistanceSq(SlotPosition(target), target);
    if (nearSlot && m_moveOutTime <= kMaxMoveOutTime)
        return;
    Send(MSG_Idle, dt);
    // Giving up the place here lets another waiting fighter attack.
    LeaveAttackers();
    m_moveOutTime = 0.0f;
    m_attackPause = RandomPause() + 1.0f;
}

void AIEntity::CombatAttack(float dt)
{
    Character* player = GetLevelPlayer();
    if (!player)
        return;
    const D3DXVECTOR3 target = player->m_position;
    FacePlayer(target, dt);
    if (DistanceSq(target, ModelPosition()) > kAttackReachSq)
    {
        Send(MSG_MoveIn, dt);
        m_chainCount = 0;
        m_chaining = false;
    }

    const std::vector<AttackId> next = m_combo.GetNextAttacks();
    const auto endChain = [&]() {
        Send(MSG_MoveOut, dt);
        m_chainCount = 0;
        m_chaining = false;
        m_attackPause = RandomPause();
    };
    if (next.empty())
    {
        endChain();
        return;
    }
    const AttackId pick = next[rand() % next.size()];
    // A chain goes on before its first attack and while the combo is in a state other than
    // ATK_Idle. Once chaining has begun, a return to ATK_Idle or a full count ends it.
    if ((m_combo.GetCurrentState() != ATK_Idle || !m_chaining) && m_chainCount < kMaxChain)
    {
        m_chaining = true;
        if (m_combo.TryTransition(pick) && m_chainCount < kMaxChain)
        {
            StartAttack(pick);
            ++m_chainCount;
        }
        return;
    }
    endChain();
}

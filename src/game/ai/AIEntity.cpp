/*
 * Sets a fighter up from its character profile and runs its step, along with its sensors,
 * triggers, unstick turn and fade. Update looks for a living player, tests whether the fighter is
 * stuck, steps the character, clears its input and then lets the behaviour machine act. Send
 * carries events to that machine as messages from the fighter to itself. OfferTriggers is a
 * separate call that does nothing until Update has run the cooldown below zero. A training dummy
 * skips the steering and the machine's updates, but still reports its death.
 */
#include "ai/AIEntity.h"

#include "ai/AIHandler.h"
#include "ai/BehaviorSM.h"
#include "ai/EnemyTypes.h"
#include "combat/CharacterProfiles.h"
#include "combat/Player.h"
#include "core/Camera.h"
#include "core/GameGlobals.h"
#include "core/TrackedNew.h"
#include "entities/EntityHandler.h"
#include "entities/Trigger.h"
#include "entities/TriggerSystem.h"

#include "interface/DisplaySettings.h"
#include "interface/IFont.h"
#include "platform/crt.h"

#include <cassert>
#include <string>

// Shared by all fighters, so one that goes away must give its place back; otherwise the others
// would find the places taken for good.
int AIEntity::s_attackers = 0;
int AIEntity::s_detours = 0;

namespace
{
    const D3DXVECTOR3 kSensorOffsets[] = {{10.0f, 10.0f, 40.0f}, {10.0f, -10.0f, 40.0f}, {-10.0f, 0.0f, 40.0f}};
    const D3DCOLOR kDiagnosticsColour = 0xFFFF0000;

    // The character type for the behaviour bits.
    int ProfileForBits(int bits)
    {
        // The bits are compared as a whole, so a combination of flags gets type 3 like any other
        // value.
        switch (bits)
        {
        case kBitsStrongKicker:
            return 1;
        case kBitsPuncher:
            return 2;
        default:
            return 3;
        }
    }
}

Character* GetLevelPlayer()
{
    return g_EntityHandler ? g_EntityHandler->GetPlayer() : nullptr;
}

// The first trigger cooldown is random, from 0.17 to 1.07 seconds in steps of a tenth, so fighters
// made together do not all offer triggers in the same step. The sensor count must match
// kSensorOffsets, which RefreshSensors indexes by it.
AIEntity::AIEntity(String model, int id, const D3DXVECTOR3* origin, float angle, int behaviourBits)
    : Character(model, id, origin, angle), m_behaviour(nullptr), m_acknowledgeTriggers(true), m_diagnostics(false),
      m_readyToRemove(false), m_mayMove(true), m_ringMode(true), m_chasePlayer(false), m_attacker(false),
      m_chaining(false), m_usePath(false), m_firstMoveIn(true), m_canLose(1), m_behaviourBits(behaviourBits),
      m_pointTolerance(0.0f), m_triggerCooldown(static_cast<float>(rand() % 10 + 1) / 10.0f + 0.07f),
      m_attackPause(0.0f), m_triggerMask(TRIG_Player), m_id(id), m_fadeAlpha(255), m_fadeDelay(kFadeDelay),
      m_fadeStep(kFadeStep), m_chainCount(0), m_probeDir(0.0f, 0.0f, 0.0f), m_lastPosition(m_position),
      m_tryingToMove(false), m_unsticking(false), m_stuckTime(0.0f), m_moveOutTime(0.0f), m_sensors(3, m_position)
{
    m_behaviour = TRACKED_NEW BehaviorSM(ST_Locate, this);
    const CharacterProfileData* profile =
        g_CharacterProfiles ? g_CharacterProfiles->Find(ProfileForBits(behaviourBits)) : nullptr;
    assert(profile && "cpd");
    if (profile)
        ApplyProfile(*profile);
    // This comes after the profile, so that the profile cannot replace the dummy's hit points.
    if (behaviourBits == kBitsDummy)
        m_stats.m_hitPoints = static_cast<int>(kDummyHitPoints);
    SetAttackSet();
}

AIEntity::~AIEntity()
{
    // The handler may already be gone when the last fighters are destroyed. While it exists, the
    // ring slot must be freed for others.
    if (g_AIHandler)
        g_AIHandler->GetRing().FreeSlot(m_ringSlot);
    delete m_behaviour;
    m_goals.clear();
    m_path.clear();
    LeaveAttackers();
}

void AIEntity::SetAttackSet()
{
    for (AttackId id : {ATK_Idle, ATK_Jab, ATK_ShortUppercut, ATK_Reverse, ATK_SnapKick, ATK_SideKick, ATK_Roundhouse})
        m_combo.AddAttack(id);
}

void AIEntity::Send(int type, float dt)
{
    // The message lives on the stack and ends with this call, so the machine must not keep a
    // pointer to it.
    AIMessage message(type, 0, this, this, 0);
    m_behaviour->Process(EVENT_Message, dt, &message);
}

void AIEntity::Update(float dt)
{
    // Blocking lasts for one step: it is dropped here, even when the step ends early, and must be
    // asked for again.
    SetBlocking(false);
    // Without a player, or with a dead one, the fight is over.
    Character* player = GetLevelPlayer();
    if (!player || player->GetHitPoints() <= 0)
        return;

    // The test reads m_tryingToMove as the previous step left it, so it has to run before the flag
    // is cleared below.
    if (m_behaviourBits != kBitsDummy)
        StuckTest(dt);
    Character::Update(dt);
    if (m_behaviourBits != kBitsDummy)
    {
        m_tryingToMove = false;
        m_combo.AddTime(dt);
        if (m_combo.IsComboOver())
            m_combo.Reset();
        RefreshSensors();
        // Last step's input is dropped before the machine runs, so a key it does not press again
        // counts as released.
        HandleInput(InputFlags(0), 0, 0);
        m_triggerCooldown -= dt;
        m_behaviour->Process(EVENT_Update, dt, nullptr);
    }
    // This is sent again in every step while the hit points are at zero or below, so the machine
    // has to bear repeats.
    if (GetHitPoints() <= 0)
        Send(MSG_Dead, dt);
}

void AIEntity::StuckTest(float dt)
{
    if (m_position != m_lastPosition)
    {
        // Moving again ends the unstick turn, so the fighter steers once more.
        m_stuckTime = 0.0f;
        m_unsticking = false;
    }
    else if (m_tryingToMove)
        m_stuckTime += dt;

    if (m_tryingToMove && m_stuckTime > kStuckTime)
    {
        // The target is 22.5 degrees from the present facing and is worked out once, so both calls
        // turn toward the same direction and together go up to twice as far. The stuck time is
        // kept, so the turn repeats each step until the position changes.
        D3DXVECTOR3 turned = m_forward;
        RotateAboutAxis(turned, D3DXVECTOR3(0.0f, 0.0f, 1.0f), D3DX_PI / 8.0f);
        MoveStep(turned, dt);
        MoveStep(turned, dt);
        m_unsticking = true;
    }
    m_lastPosition = m_position;
}

void AIEntity::RefreshSensors()
{
    const D3DXVECTOR3 position = ModelPosition();
    // The offsets are added along the world's axes and do not turn with the fighter: at (100, 200,
    // 0) the first sensor is at (110, 210, 40).
    for (size_t i = 0; i < m_sensors.size(); ++i)
        m_sensors[i] = position + kSensorOffsets[i];
}

bool AIEntity::OnTrigger(const Trigger* trigger, float dt)
{
    if (!m_acknowledgeTriggers || trigger->m_mask != TRIG_Player)
        return false;
    Send(MSG_Alert, dt);
    return true;
}

void AIEntity::OfferTriggers(float dt)
{
    if (!g_TriggerSystem || !(m_triggerCooldown < 0.0f))
        return;
    // The cooldown starts again before the offer, so it applies even when no trigger is taken.
    m_triggerCooldown = TriggerSystem::kAICooldown;
    const D3DXVECTOR3 position = m_position;
    g_TriggerSystem->Offer(
        m_triggerMask, m_id, [&position](const Trigger& trigger) { return trigger.Reaches(position); },
        [this, dt](const Trigger& trigger) { return OnTrigger(&trigger, dt); });
}

void AIEntity::DieStep(float dt)
{
    Vandrel::IModel* model = GetModel();
    model->SetCollisionType(Vandrel::COLLISION_TRIGGER);
    model->SetAlpha(m_fadeAlpha);
    if (m_fadeDelay > 0.0f)
        m_fadeDelay -= dt;
    else
    {
        m_fadeStep -= dt;
        // The alpha is an unsigned byte, and the test against zero keeps it from wrapping round to
        // 255.
        if (m_fadeStep <= 0.0f && m_fadeAlpha > 0)
        {
            --m_fadeAlpha;
            m_fadeStep = kFadeStep;
        }
    }
    if (m_fadeAlpha == 0)
        m_readyToRemove = true;
}

void AIEntity::Destroy()
{
    g_EntityHandler->RemoveEntity(this);
}

void AIEntity::TogglePause()
{
    Send(MSG_Pause, 0.0f);
}

void AIEntity::DrawDiagnostics(Vandrel::IFont* font)
{
    if (!m_diagnostics || !g_Camera)
        return;
    const D3DXVECTOR3 eye = *g_Camera->GetPosition();
    if (eye == D3DXVECTOR3(0.0f, 0.0f, 0.0f))
        return;
    const D3DXVECTOR3 toFighter = m_position - eye;
    // A point behind the camera would still project onto the screen, mirrored, so it is left out
    // here.
    if (D3DXVec3Dot(g_Camera->GetForward(), &toFighter) < 0.0f)
        return;

    const D3DXMATRIX viewProjection = *g_Camera->GetViewMatrix() * *g_Camera->GetProjectionMatrix();
    const Vandrel::DisplaySettings* display = g_Engine->GetDisplaySettings();
    const auto drawAbove = [&](float height, const char* text) {
        const D3DXVECTOR3 point = m_position + D3DXVECTOR3(0.0f, 0.0f, height);
        D3DXVECTOR3 projected;
        D3DXVec3TransformCoord(&projected, &point, &viewProjection);
        // Projected coordinates run from -1 to 1: on a display 800 wide, x = 0 lands at 400. The y
        // axis is flipped because screen rows count downward, so y = 1 is the top row.
        const float x = (projected.x + 1.0f) * 0.5f * static_cast<float>(display->width);
        const float y = (1.0f - projected.y) * 0.5f * static_cast<float>(display->height);
        font->Draw(x, y, kDiagnosticsColour, text);
    };
    drawAbove(55.0f, "My Name is");
    drawAbove(45.0f, std::to_string(m_id).c_str());
}

D3DXVECTOR3 AIEntity::ModelPosition() const
{
    return *GetModel()->GetPosition();
}

D3DXVECTOR3 AIEntity::HalfExtents() const
{
    return *GetModel()->GetExtents();
}

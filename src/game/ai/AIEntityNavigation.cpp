// The fighter's way to its goal: following and planning the path through the path volumes,
// steering along it, turning, and detours round obstacles.
#include "ai/AIEntity.h"

#include "ai/AIHandler.h"
#include "core/GameGlobals.h"
#include "paths/PathManager.h"
#include "paths/PathVolume.h"

#include "interface/IEngine.h"
#include "interface/TraceResult.h"
#include "platform/crt.h"

#include <cmath>

namespace
{
    const D3DXVECTOR3 kUp(0.0f, 0.0f, 1.0f);
    // Beyond this squared distance from the player a fighter gives up (about 9986 units).
    const float kLoseDistanceSq = 99722496.0f;
    // In radians per second: two full turns.
    const float kTurnRate = 4.0f * D3DX_PI;
    const float kProbeLength = 40.0f;
    const float kDetourStep = 16.0f;
    // Sixteen turns of an eighth of pi make one full circle.
    const int kProbeTurns = 16;

    D3DXVECTOR3 Horizontal(D3DXVECTOR3 v)
    {
        v.z = 0.0f;
        return v;
    }

    float HorizontalDistance(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
    {
        const float dx = a.x - b.x, dy = a.y - b.y;
        return std::sqrt(dx * dx + dy * dy);
    }

    // The first listed volume with that box id.
    PathVolume* FindByBoxId(const std::list<PathVolume*>& volumes, char boxId)
    {
        for (PathVolume* volume : volumes)
            if (volume->GetBoxId() == boxId)
                return volume;
        return nullptr;
    }
}

// Height is dropped before normalising, so a target 30 units along x and 40 units higher still
// gives (1, 0, 0).
D3DXVECTOR3 HorizontalDirection(const D3DXVECTOR3& from, const D3DXVECTOR3& to)
{
    D3DXVECTOR3 direction = Horizontal(to - from);
    D3DXVec3Normalize(&direction, &direction);
    return direction;
}

float DistanceSq(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    const D3DXVECTOR3 d = a - b;
    return D3DXVec3LengthSq(&d);
}

// Rodrigues' rotation, with the angle in radians. For a unit axis the part of v along it is kept
// and the rest turns: about +z by half pi, (1, 0, 0) becomes (0, 1, 0).
void RotateAboutAxis(D3DXVECTOR3& v, const D3DXVECTOR3& axis, float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    D3DXVECTOR3 cross;
    D3DXVec3Cross(&cross, &axis, &v);
    v = v * c + axis * (D3DXVec3Dot(&axis, &v) * (1.0f - c)) + cross * s;
}

void AIEntity::SetGoal(const D3DXVECTOR3& goal)
{
    m_goals.clear();
    m_goals.push_back(goal);
}

PathVolume* AIEntity::FindCurrentVolume() const
{
    return g_AIHandler ? g_AIHandler->GetPathManager().FindVolume(m_position) : nullptr;
}

// The old path is cleared first, so a failed plan leaves it empty and callers must check before
// steering. The detour count is static and starts again from zero with each plan, because it
// limits the probing of one plan only.
void AIEntity::PlanToward(const D3DXVECTOR3& goal, float tolerance)
{
    SetGoal(goal);
    m_pointTolerance = tolerance;
    m_path.clear();
    if (PlanPath())
    {
        s_detours = 0;
        AvoidObstacles(ModelPosition(), HalfExtents(), m_path.front());
    }
}

void AIEntity::FollowPath(float dt)
{
    Character* player = GetLevelPlayer();
    if (!player)
        return;
    if (m_chasePlayer)
    {
        SetGoal(player->m_position);
        m_pointTolerance = 40.0f;
        m_path.clear();
        if (PlanPath())
        {
            s_detours = 0;
            AvoidObstacles(ModelPosition(), HalfExtents(), m_path.back());
        }
    }
    else if (m_ringMode)
    {
        AttackRing& ring = g_AIHandler->GetRing();
        // A fighter without a slot that cannot get one does nothing this step and tries again on
        // the next.
        if (m_ringSlot == kNoRingSlot && !ring.TakeFreeSlot(this))
            return;
        D3DXVECTOR3 slot;
        ring.GetSlotPosition(&slot, m_ringSlot);
        PlanToward(slot, 32.0f);
    }
    if (m_mayMove && !m_path.empty())
        SteerAlongPath(dt);
}

void AIEntity::SteerAlongPath(float dt)
{
    const D3DXVECTOR3 next = m_path.front();
    if (!m_unsticking)
        MoveStep(HorizontalDirection(m_position, next), dt);

    // The two axes are tested separately, so the arrival zone is a square and height plays no
    // part.
    if (NearlyEqual(m_position.x, next.x, m_pointTolerance) && NearlyEqual(m_position.y, next.y, m_pointTolerance))
    {
        m_path.pop_front();
        if (m_path.empty())
        {
            // Reaching the last point in ring mode hands over to combat. The reached goal is
            // dropped, and no walking input is given in this step.
            if (m_ringMode)
                Send(MSG_Engage, dt);
            if (!m_goals.empty())
                m_goals.pop_front();
            return;
        }
    }

    HandleInput(INPUT_UP, 0, 0);
    m_tryingToMove = true;

    Character* player = GetLevelPlayer();
    if (player && DistanceSq(player->m_position, ModelPosition()) > kLoseDistanceSq && m_canLose == 1)
        Send(MSG_Lost, dt);
}

// Turns the facing toward the wanted direction and changes no position; walking comes from the
// input that callers give separately.
void AIEntity::MoveStep(const D3DXVECTOR3& desired, float dt)
{
    // No wanted direction keeps the facing.
    if (D3DXVec3LengthSq(&desired) == 0.0f)
        return;

    D3DXVECTOR3 facing = m_forward;
    const float b = D3DXVec3Dot(&facing, &desired);
    // The random part adds 0.0 to 2.9 radians per second, drawn anew at each call.
    const float turn = dt * kTurnRate + static_cast<float>(rand() % 30) / 10.0f * dt;
    const auto turnToward = [&]() {
        D3DXVECTOR3 axis;
        D3DXVec3Cross(&axis, &facing, &desired);
        RotateAboutAxis(facing, axis, turn);
    };
    // For unit vectors b is the cosine of the angle between them. Near -1 the two are opposite and
    // their cross product is almost zero, which gives no usable axis, so that case turns about the
    // vertical to a random side.
    if (b > -0.999f && b < 0.0f)
        turnToward();
    else if (b > 0.0f && b < 0.999f)
    {
        // An angle that one step can cover is taken at once, so the facing does not swing past the
        // target. At a step of 1/60 second that is about 0.21 radians, or 12 degrees.
        if (std::acos(b) < dt * kTurnRate)
            facing = desired;
        else
            turnToward();
    }
    else if (b < -0.999f)
        RotateAboutAxis(facing, kUp, (rand() % 2) ? turn : -turn);
    else
        facing = desired;
    SetForward(&facing);
}

// Searches from volume to volume, always expanding the open one with the lowest cost. The search
// data lives in the volumes themselves, so a plan overwrites what an earlier one left there. A
// false result adds nothing to the path.
bool AIEntity::PlanPath()
{
    PathVolume* start = FindCurrentVolume();
    if (!start || m_goals.empty())
        return false;
    const D3DXVECTOR3 goal = m_goals.front();
    if (start->Contains(goal))
    {
        m_path.push_back(goal);
        return true;
    }

    // The walk back along the parents stops at null, so a parent left from an earlier search must
    // be cleared here.
    start->m_parent = nullptr;
    start->m_steps = 0;
    start->m_estimate = static_cast<int>(HorizontalDistance(start->GetCentre(), goal));
    start->m_cost = start->m_estimate;
    std::list<PathVolume*> open{start}, closed;
    while (!open.empty())
    {
        auto best = open.begin();
        for (auto it = open.begin(); it != open.end(); ++it)
            if ((*it)->m_cost < (*best)->m_cost)
                best = it;
        PathVolume* current = *best;
        open.erase(best);

        for (PathVolume* next : current->GetNeighbours())
        {
            // The search ends at the first neighbour that holds the goal, without comparing other
            // routes, so the path need not be the shortest.
            if (next->Contains(goal))
            {
                next->m_parent = current;
                std::list<D3DXVECTOR3> points;
                for (PathVolume* volume = next; volume; volume = volume->m_parent)
                    points.push_front(Horizontal(volume->GetCentre()));
                // The fighter already stands in the start volume, so its centre is dropped. For a
                // route through A, B and C with the goal in C, the path becomes the centres of B
                // and C, then the goal.
                points.pop_front();
                m_path.splice(m_path.begin(), points);
                m_path.push_back(Horizontal(goal));
                return true;
            }
            // When the closed entry is this same volume the costs are equal and it is skipped,
            // which keeps the search from circling.
            const PathVolume* seen = FindByBoxId(closed, next->GetBoxId());
            if (seen && seen->m_cost <= next->m_cost)
                continue;
            next->m_steps = current->m_steps + 1;
            next->m_estimate = static_cast<int>(HorizontalDistance(next->GetCentre(), goal));
            // Steps count volumes while the estimate is a distance cut to a whole number, so
            // distance dominates: 3 steps and 250.7 units cost 253.
            next->m_cost = next->m_steps + next->m_estimate;
            seen = FindByBoxId(open, next->GetBoxId());
            if (seen && seen->m_cost <= next->m_cost)
                continue;
            next->m_parent = current;
            open.push_back(next);
        }
        closed.push_back(current);
    }
    return false;
}

void AIEntity::AvoidObstacles(const D3DXVECTOR3& start, const D3DXVECTOR3& extents, const D3DXVECTOR3& target)
{
    std::list<D3DXVECTOR3> detour = ChooseDetour(start, extents, target);
    m_path.splice(m_path.begin(), detour);
}

std::list<D3DXVECTOR3> AIEntity::ChooseDetour(const D3DXVECTOR3& start, const D3DXVECTOR3& extents,
                                              const D3DXVECTOR3& target)
{
    // ProbeDetour calls back into this method from each new point, so the shared count is what
    // bounds the recursion. The left side is followed to its end first and uses up the count
    // before the right side is tried.
    if (s_detours > kMaxDetours)
        return {};
    std::list<D3DXVECTOR3> left = ProbeDetour(start, extents, target, true);
    std::list<D3DXVECTOR3> right = ProbeDetour(start, extents, target, false);
    // The nearer first point wins; a tie goes clockwise.
    const bool takeLeft =
        !left.empty() && (right.empty() || DistanceSq(left.front(), start) < DistanceSq(right.front(), start));
    return takeLeft ? left : right;
}

std::list<D3DXVECTOR3> AIEntity::ProbeDetour(const D3DXVECTOR3& start, const D3DXVECTOR3& extents,
                                             const D3DXVECTOR3& target, bool counterclockwise)
{
    m_probeDir = HorizontalDirection(start, target);
    if (!FindCurrentVolume())
        return {};
    const float step = counterclockwise ? D3DX_PI / 8.0f : -D3DX_PI / 8.0f;
    int turns = 0;
    // Turns the probe by 22.5 degrees at a time until the way is free. No turn means nothing is in
    // the way, and a full circle means no way out; both give no detour.
    while (turns < kProbeTurns && ProbesBlocked(start, extents))
    {
        RotateAboutAxis(m_probeDir, kUp, step);
        ++turns;
    }
    if (turns == 0 || turns == kProbeTurns)
        return {};
    // Half a step more keeps the point off the obstacle's edge. If 0 and 22.5 degrees are blocked
    // and 45 is free, the fighter goes at 56.25 degrees.
    RotateAboutAxis(m_probeDir, kUp, step / 2.0f);
    // The point must be worked out before the nested call below, which overwrites m_probeDir.
    const D3DXVECTOR3 point = start + kDetourStep * m_probeDir;
    ++s_detours;
    // The point, then the way on from it round what blocks that.
    std::list<D3DXVECTOR3> detour{point};
    detour.splice(detour.end(), ChooseDetour(point, extents, target));
    return detour;
}

bool AIEntity::ProbesBlocked(const D3DXVECTOR3& start, const D3DXVECTOR3& extents)
{
    D3DXVECTOR3 side = m_probeDir;
    RotateAboutAxis(side, kUp, D3DX_PI / 2.0f);
    // Half the footprint's diagonal, so the outer traces cover the body whichever way it faces:
    // half extents of 12 and 16 give 20.
    const float radius = std::sqrt(extents.x * extents.x + extents.y * extents.y);
    const D3DXVECTOR3 origins[] = {start, start + side * radius, start - side * radius};
    const D3DXVECTOR3 move = m_probeDir * kProbeLength;
    const D3DXVECTOR3 noExtents(0.0f, 0.0f, 0.0f);
    const unsigned self = static_cast<unsigned>(m_id);
    bool blocked = false;
    for (const D3DXVECTOR3& origin : origins)
    {
        Vandrel::TraceResult result{};
        // The range of ignored ids holds just the fighter's own, so it does not block itself.
        g_Engine->Trace(&result, &origin, &noExtents, &move, self, self);
        if (m_diagnostics)
        {
            const D3DXVECTOR3 end = origin + move;
            g_Engine->AddDebugLine(&origin, &end, 0xFFFF0000, 0.0f);
        }
        // A fraction below 1 means the trace stopped before its full length.
        if (result.fraction >= 0.0f && result.fraction < 1.0f)
            blocked = true;
        for (Vandrel::IModel* model : result.hits)
            if (model && model->GetCollisionType() != Vandrel::COLLISION_TRIGGER)
                blocked = true;
    }
    return blocked;
}

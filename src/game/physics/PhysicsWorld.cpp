#include "physics/PhysicsWorld.h"

#include "core/GameGlobals.h"
#include "core/SlideMove.h"
#include "core/Vectors.h"
#include "entities/Door.h"
#include "entities/Elevator.h"
#include "entities/Entity.h"
#include "entities/EntityHandler.h"
#include "entities/MoverProbe.h"
#include "entities/Piston.h"

#include "interface/TraceResult.h"

#include <algorithm>
#include <iostream>
#include <vector>

namespace
{
    Vandrel::TraceResult TraceBox(const D3DXVECTOR3& start, const D3DXVECTOR3& extents, const D3DXVECTOR3& move,
                                  unsigned ignore)
    {
        Vandrel::TraceResult result{};
        g_Engine->Trace(&result, &start, &extents, &move, ignore, ignore);
        return result;
    }

    bool Reports(const Vandrel::TraceResult& result, Vandrel::IModel* model)
    {
        for (Vandrel::IModel* hit : result.hits)
            if (hit && hit == model)
                return true;
        return false;
    }

    // A trace of the entity's box from its position by move.
    Vandrel::TraceResult Probe(Entity* entity, const D3DXVECTOR3& move)
    {
        Vandrel::IModel* model = entity->GetModel();
        return TraceBox(entity->m_position, *model->GetExtents(), move, unsigned(model->GetId()));
    }

    // The probe along z.
    Vandrel::TraceResult Probe(Entity* entity, float dz) { return Probe(entity, D3DXVECTOR3(0, 0, dz)); }

    void ReportNoTime(float dt)
    {
        if (dt == 0.0f)
            std::cout << "THIS WOULD BE QUITE UNFORTUNATE" << std::endl;
    }

    D3DXVECTOR3 Normalized(const D3DXVECTOR3& v)
    {
        if (D3DXVec3LengthSq(&v) == 0.0f)
            return kZero;
        D3DXVECTOR3 out;
        D3DXVec3Normalize(&out, &v);
        return out;
    }
}

D3DXVECTOR3 PhysicsWorld::ClipVelocity(const D3DXVECTOR3& move, const D3DXVECTOR3& normal, float overbounce)
{
    return ::ClipVelocity(move, normal, overbounce);
}

Entity* PhysicsWorld::FindEntity(Vandrel::IModel* model) const
{
    for (Entity* entity : m_entities)
        if (entity->GetModel() == model)
            return entity;
    return nullptr;
}

void PhysicsWorld::TouchBothWays(Entity* who, Vandrel::IModel* model)
{
    Entity* other = FindEntity(model);
    if (!other || !who)
        return;
    other->OnTouch(who);
    who->OnTouch(other);
}

void PhysicsWorld::OnSlideTouch(void* user, Vandrel::IModel* model)
{
    auto* world = static_cast<PhysicsWorld*>(user);
    world->m_touched.push_back(model);
    world->TouchBothWays(world->m_mover, model);
}

void PhysicsWorld::SlideMove(const D3DXVECTOR3& extents, D3DXVECTOR3* position, D3DXVECTOR3* move,
                             unsigned ignoreFirst, unsigned ignoreLast, Entity* who)
{
    BoxMove box{extents, *position, *move, ignoreFirst, ignoreLast, &PhysicsWorld::OnSlideTouch, this};
    m_mover = who;
    ::SlideMove(box);
    *position = box.position;
    *move = box.velocity;
}

void PhysicsWorld::StepSlideMove(const D3DXVECTOR3& extents, D3DXVECTOR3* position, D3DXVECTOR3* move,
                                 unsigned ignoreFirst, unsigned ignoreLast, Entity* who)
{
    BoxMove box{extents, *position, *move, ignoreFirst, ignoreLast, &PhysicsWorld::OnSlideTouch, this};
    m_mover = who;
    ::StepSlideMove(box);
    *position = box.position;
    *move = box.velocity;
}

Entity* PhysicsWorld::EntityOf(Vandrel::IModel* model) const
{
    if (g_EntityHandler)
        return g_EntityHandler->FindEntityById(model->GetId());
    return FindEntity(model);
}

namespace
{
    struct Box
    {
        D3DXVECTOR3 lo, hi;
    };

    Box BoxOf(Entity* entity, const D3DXVECTOR3& offset = kZero)
    {
        const D3DXVECTOR3& extents = *entity->GetModel()->GetExtents();
        const D3DXVECTOR3 centre = entity->m_position + offset;
        return {centre - extents, centre + extents};
    }

    // What a trace leaves between a box and what stops it.
    constexpr float kTraceGap = 1.0f / 32.0f;
    // Boxes that merely touch (a trace leaves kTraceGap between them) do not overlap.
    constexpr float kOverlap = 0.01f;

    bool OverlapAcross(const Box& a, const Box& b)
    {
        return a.lo.x < b.hi.x - kOverlap && b.lo.x < a.hi.x - kOverlap && a.lo.y < b.hi.y - kOverlap &&
               b.lo.y < a.hi.y - kOverlap;
    }

    bool Overlap(const Box& a, const Box& b)
    {
        return OverlapAcross(a, b) && a.lo.z < b.hi.z - kOverlap && b.lo.z < a.hi.z - kOverlap;
    }
}

bool PhysicsWorld::StandsOn(Entity* entity, Entity* mover)
{
    // A probe stopped by the world at the same height reports no model, so the boxes decide too:
    // over the mover, the bottom in its upper half or at its top. One on a ledge beside it, part of
    // her over its top a little further down, stands on the ledge.
    const Box e = BoxOf(entity), m = BoxOf(mover);
    const float middle = (m.lo.z + m.hi.z) / 2;
    return Reports(Probe(entity, -kRiderProbe), mover->GetModel()) ||
           (OverlapAcross(e, m) && e.lo.z > middle && e.lo.z <= m.hi.z + kRiderContact);
}

void PhysicsWorld::MoveStandingOn(Entity* mover, const D3DXVECTOR3& delta)
{
    std::vector<Carried> riders;
    for (Entity* entity : m_entities)
        if (entity != mover && IsSolid(entity->GetModel()) && StandsOn(entity, mover))
            riders.push_back({entity, delta});
    MoveUnder(mover, riders, delta);
}

void PhysicsWorld::MoveUnder(Entity* mover, const std::vector<Carried>& carried, const D3DXVECTOR3& delta)
{
    // Up, the carried go first and the mover follows under them; down, the mover goes first and
    // they follow as far as nothing else holds them.
    if (delta.z < 0.0f)
    {
        mover->m_position += delta;
        mover->SyncToModel();
    }
    for (const Carried& c : carried)
        MoveFreely(c.entity, c.move);
    if (delta.z >= 0.0f)
        mover->m_position += delta;
}

bool PhysicsWorld::MoveWithRiders(Entity* mover, const D3DXVECTOR3& delta, float dt)
{
    Vandrel::IModel* moverModel = mover->GetModel();
    const Box here = BoxOf(mover), moved = BoxOf(mover, delta);
    std::vector<Carried> carried;
    for (Entity* entity : m_entities)
    {
        if (entity == mover || !IsSolid(entity->GetModel()))
            continue;
        const Vandrel::TraceResult up = Probe(entity, kRiderProbe);
        if (Reports(up, moverModel))
            return false;   // right under the mover
        if (!StandsOn(entity, mover))
        {
            const Box e = BoxOf(entity);
            if (!entity->GetMoveState() || !Overlap(e, moved))
                continue;
            // Rising under the feet of one over its edge, it lifts her just onto its top.
            const D3DXVECTOR3 lift(0, 0, moved.hi.z + kTraceGap - e.lo.z);
            if (delta.z > 0.0f && e.lo.z > here.hi.z && Probe(entity, lift).fraction == 1.0f)
            {
                carried.push_back({entity, lift});
                continue;
            }
            return false;   // never into a character otherwise: it goes on once the way is free
        }
        if (delta.z == 0.0f)
            continue;   // only a motion with a vertical part carries
        if (delta.z > 0.0f && (up.fraction != 1.0f || Probe(entity, delta).fraction != 1.0f))
            return false;   // rather than crush it
        carried.push_back({entity, delta});
    }
    mover->m_params.m_stepTime = dt;
    MoveUnder(mover, carried, delta);
    return true;
}

void PhysicsWorld::MoveElevator(Elevator* m, float dt)
{
    ReportNoTime(dt);
    if (m->IsPastHome())
    {
        const float dz = m->GetHome().z - m->m_position.z;
        m->m_params.m_stepTime = dt;
        MoveStandingOn(m, D3DXVECTOR3(0, 0, dz));
        return;
    }
    if (!(m->m_speed > 0.0f))
        return;
    const D3DXVECTOR3 end(m->m_position.x, m->m_position.y, m->TripEnd());
    m->SetHeld(!StepToTripEnd(m, m->TripLeft(), end, dt));
}

void PhysicsWorld::MovePiston(Piston* p, float dt)
{
    ReportNoTime(dt);
    if (!(p->m_speed > 0.0f))
        return;
    StepToTripEnd(p, p->TripLeft(), p->TripEnd(), dt);
}

bool PhysicsWorld::StepToTripEnd(Entity* mover, float left, const D3DXVECTOR3& end, float dt)
{
    // The step that ends a trip stops on its end, not up to a step past it: there it would rise into
    // one standing beside it at the height of its top. The move direction's length scales the speed.
    const D3DXVECTOR3 way = Normalized(mover->m_moveDir);
    const float step = dt * mover->m_speed * D3DXVec3Length(&mover->m_moveDir);
    const bool arrives = step >= left;
    if (!MoveWithRiders(mover, way * (arrives ? left : step), dt))
        return false;
    if (arrives)
        mover->m_position = end;
    return true;
}

void PhysicsWorld::MoveDoor(Door* d, float dt)
{
    if (!(d->m_speed > 0.0f))
        return;
    const D3DXVECTOR3 delta = d->m_moveDir * (dt * d->m_speed);
    Vandrel::IModel* model = d->GetModel();
    const Vandrel::TraceResult sweep =
        TraceBox(d->m_position, *model->GetExtents(), delta, unsigned(model->GetId()));
    if (d->IsClosing())
        for (Vandrel::IModel* hit : sweep.hits)
            if (hit && hit->GetCollisionType() != Vandrel::COLLISION_TRIGGER)
            {
                // Something in the way: a character reopens the door, another door only holds it.
                d->OnTouch(EntityOf(hit));
                return;
            }
    d->m_params.m_stepTime = dt;
    if (d->IsClosing())
        d->AddClosedDistance(D3DXVec3Length(&delta));
    d->m_position += delta;
}

void PhysicsWorld::Update(float dt)
{
    for (Entity* entity : m_entities)
    {
        if (!entity->GetModel())
            continue;
        if (auto* elevator = dynamic_cast<Elevator*>(entity))
            MoveElevator(elevator, dt);
        else if (auto* door = dynamic_cast<Door*>(entity))
            MoveDoor(door, dt);
        else if (auto* piston = dynamic_cast<Piston*>(entity))
            MovePiston(piston, dt);
        else
            continue;
        entity->SyncToModel();
    }
    // Walked by iterator over a list: entities registered during a touch are appended safely.
    for (Entity* entity : m_entities)
        if (MoveState* state = entity->GetMoveState())
        {
            MoveCharacter(entity, *state, dt);
            entity->SyncToModel();
        }
}

void PhysicsWorld::MoveCharacter(Entity* c, MoveState& state, float dt)
{
    if (dt == 0.0f)
        std::cout << "THIS IS NOT FUCKING GOOD" << std::endl;
    m_touched.clear();
    PhysicsParams& p = c->m_params;
    p.m_stepTime = dt;
    if (p.m_driven)
    {
        c->m_speed += c->m_speed == 0.0f ? p.m_minSpeed : p.m_acceleration * dt;
        if (c->m_speed > p.m_maxSpeed)
            c->m_speed = p.m_maxSpeed;
    }
    c->m_moveDir = Normalized(c->m_moveDir);
    c->m_impulseDir = Normalized(c->m_impulseDir);

    const D3DXVECTOR3 walk = c->m_moveDir * (dt * c->m_speed);
    D3DXVECTOR3 push = c->m_impulseDir * (dt * c->m_impulseSpeed);
    const MoveState before = state;
    c->ApplyFall(&push, dt);
    if (before == MS_Ground)
        c->ApplyFriction(p);

    Vandrel::IModel* model = c->GetModel();
    const D3DXVECTOR3 extents = *model->GetExtents();
    const unsigned id = unsigned(model->GetId());
    D3DXVECTOR3 move = walk + push;
    const bool moved = D3DXVec3Length(&move) >= kMinMove;
    if (moved)
    {
        StepSlideMove(extents, &c->m_position, &move, id, id, c);
        c->SyncToModel();
    }

    const Vandrel::TraceResult probe = TraceBox(c->m_position, extents, D3DXVECTOR3(0, 0, -kGroundProbe), id);
    if (!moved)
    {
        // Copied first: a touch may register or remove entities. A probe blocked at once (standing
        // on the ground) reports no trigger volume, so the volumes the box stands in are asked for
        // with a trace that does not move; each model is touched once.
        std::vector<Vandrel::IModel*> hits(std::begin(probe.hits), std::end(probe.hits));
        const Vandrel::TraceResult inside = TraceBox(c->m_position, extents, kZero, id);
        for (Vandrel::IModel* hit : inside.hits)
            if (hit && hit->GetCollisionType() == Vandrel::COLLISION_TRIGGER &&
                std::find(hits.begin(), hits.end(), hit) == hits.end())
                hits.push_back(hit);
        for (Vandrel::IModel* hit : hits)
            if (hit)
                TouchBothWays(c, hit);
    }
    const bool onGround = probe.fraction <= kGroundContact;
    c->m_groundNormal = onGround ? Normalized(D3DXVECTOR3(probe.normal)) : D3DXVECTOR3(0, 0, 1);

    // Lay the run along a walkable slope.
    const D3DXVECTOR3& n = c->m_groundNormal;
    if (m_touched.empty() && D3DXVec3LengthSq(&walk) > 0.0f && n.z > kWalkableNormalZ)
    {
        D3DXVECTOR3 axis;
        D3DXVec3Cross(&axis, &c->m_moveDir, &n);
        if (D3DXVec3LengthSq(&axis) > 0.0f)
        {
            D3DXMATRIX rotation;
            D3DXMatrixRotationAxis(&rotation, &axis, -float(M_PI) / 2);
            D3DXVec3TransformNormal(&c->m_moveDir, &n, &rotation);
        }
    }

    if (onGround)
    {
        // A rise is not a landing while its push still lifts her; once it no longer does, a rise
        // that ends on ground (a step's climb put her on top) lands, or she would stay airborne there
        // for good: no walk, no jump, the dash's push carrying her on.
        if (before != MS_Rising || push.z <= 0.0f)
        {
            c->m_fallSpeed = 0;
            if (state != MS_Ground)
                c->m_moveDir = kZero;
            p.m_jumpsUsed = 0;
            p.m_extraUsed = 0;
            state = MS_Ground;
            c->m_impulseDir = kZero;
            c->m_impulseSpeed = 0;
        }
    }
    else
        state = push.z <= 0.0f ? MS_Falling : MS_Rising;
    c->m_fallSpeed += kGravity * dt;
}

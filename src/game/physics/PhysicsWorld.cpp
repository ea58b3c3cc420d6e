#include "physics/PhysicsWorld.h"

#include "core/GameGlobals.h"
#include "core/SlideMove.h"
#include "entities/Entity.h"
#include "entities/LevelHooks.h"

#include "interface/TraceResult.h"

#include <iostream>
#include <vector>

namespace
{
    const D3DXVECTOR3 kZero(0, 0, 0);

    Vandrel::TraceResult TraceBox(const D3DXVECTOR3& start, const D3DXVECTOR3& extents, const D3DXVECTOR3& move,
                                  unsigned ignore)
    {
        Vandrel::TraceResult result{};
        g_Engine->Trace(&result, &start, &extents, &move, ignore, ignore);
        return result;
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

void PhysicsWorld::Update(float dt)
{
    // Walked by iterator over a list: entities registered during a touch are appended safely.
    for (Entity* entity : m_entities)
        if (MoveState* state = CharacterMoveState(entity))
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
        // Copied first: a touch may register or remove entities.
        const std::vector<Vandrel::IModel*> hits(std::begin(probe.hits), std::end(probe.hits));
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
        if (before != MS_Rising)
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

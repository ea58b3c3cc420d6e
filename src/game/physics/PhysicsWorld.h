// Moves the registered entities once per game step through the engine's box traces: characters
// accelerate, fall, slide along walls, step up ledges, land and touch what they run into.
#pragma once

#include "physics/MoveState.h"

#include "Singleton.h"

#include "platform/d3dx9math.h"

#include <list>
#include <vector>

class Entity;
class Door;
class Elevator;
class Piston;
namespace Vandrel
{
    struct IModel;
    struct TraceResult;
}

class PhysicsWorld : public Singleton<PhysicsWorld>
{
public:
    static constexpr float kGravity = 1650.0f;
    static constexpr float kGroundProbe = 30.0f;
    static constexpr float kGroundContact = 0.01f;
    static constexpr float kMinMove = 0.5f;
    static constexpr float kWalkableNormalZ = 0.707f;
    static constexpr float kRiderProbe = 5.0f;
    // A bottom this near a mover's top stands on it (a trace leaves 1/32 between them).
    static constexpr float kRiderContact = 0.1f;

    // The world does not own its entities; registering one during a move is safe.
    void AddEntity(Entity* entity) { m_entities.push_back(entity); }
    void RemoveEntity(Entity* entity) { m_entities.remove(entity); }
    void Clear() { m_entities.clear(); }
    const std::list<Entity*>& Entities() const { return m_entities; }

    // One game step: the movers, then every character (an entity with a move state).
    void Update(float dt);

    // One step of each kind of mover; riders are carried by platforms and pistons.
    void MoveElevator(Elevator* elevator, float dt);
    void MoveDoor(Door* door, float dt);
    void MovePiston(Piston* piston, float dt);

    // One step of a character whose move state is state (updated in place).
    void MoveCharacter(Entity* character, MoveState& state, float dt);
    // The slide, then the slide from a step up; position and move are updated in place.
    void StepSlideMove(const D3DXVECTOR3& extents, D3DXVECTOR3* position, D3DXVECTOR3* move, unsigned ignoreFirst,
                       unsigned ignoreLast, Entity* who);
    void SlideMove(const D3DXVECTOR3& extents, D3DXVECTOR3* position, D3DXVECTOR3* move, unsigned ignoreFirst,
                   unsigned ignoreLast, Entity* who);
    static D3DXVECTOR3 ClipVelocity(const D3DXVECTOR3& move, const D3DXVECTOR3& normal, float overbounce);

    // The models the last character move slid into.
    const std::list<Vandrel::IModel*>& TouchedModels() const { return m_touched; }

private:
    // One moved along with a mover, and by how much.
    struct Carried
    {
        Entity* entity;
        D3DXVECTOR3 move;
    };
    // Moves the mover by delta and carries what stands on it; rising, it lifts one over its edge whose
    // feet it comes up under just onto its top. It does not move when something is right under it, in
    // its way otherwise, or would be crushed upward; false then.
    bool MoveWithRiders(Entity* mover, const D3DXVECTOR3& delta, float dt);
    // One step of a mover bound for end, left away along its move direction: a step at its speed
    // with its riders, or the rest of the way when that is no longer, ending exactly on end. False
    // when it was held.
    bool StepToTripEnd(Entity* mover, float left, const D3DXVECTOR3& end, float dt);
    // Moves the mover by delta and carries every registered entity that stands on it.
    void MoveStandingOn(Entity* mover, const D3DXVECTOR3& delta);
    // The entity's feet are on the mover's top (or a little inside it), not on ground beside it.
    bool StandsOn(Entity* entity, Entity* mover);
    // Moves the mover by delta and what it carries, in the order that keeps them apart.
    void MoveUnder(Entity* mover, const std::vector<Carried>& carried, const D3DXVECTOR3& delta);
    // The entity of a model: the entity handler's, else a registered one; null when none.
    Entity* EntityOf(Vandrel::IModel* model) const;
    // The registered entity whose model this is, or null.
    Entity* FindEntity(Vandrel::IModel* model) const;
    // who touches the model's entity and is touched by it.
    void TouchBothWays(Entity* who, Vandrel::IModel* model);
    static void OnSlideTouch(void* user, Vandrel::IModel* model);

    std::list<Entity*> m_entities;
    std::list<Vandrel::IModel*> m_touched;
    Entity* m_mover = nullptr;   // the entity whose slide is under way
};

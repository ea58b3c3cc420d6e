// Everything that lives in a level: it owns one engine model, which the engine draws and traces,
// and carries the movement state from which the model is placed after every move.
#pragma once

#include "physics/MoveState.h"
#include "physics/Physics.h"

#include "interface/IEngine.h"
#include "interface/IModel.h"

class Entity : public Physics
{
public:
    // A model name beginning with '*' is a brush model of the level, left where the level has it.
    Entity(String modelName, int id, const D3DXVECTOR3* origin, float angle);
    ~Entity() override;
    Entity(const Entity&) = delete;
    Entity& operator=(const Entity&) = delete;

    // Another entity touched this one.
    virtual void OnTouch(Entity* other) = 0;
    // One game step.
    virtual void Update(float dt) = 0;
    // The move state the physics world walks and updates in place; null for an entity that is no
    // character (the physics world leaves it where it is).
    virtual MoveState* GetMoveState() { return nullptr; }

    Vandrel::IModel* GetModel() const { return m_model; }
    // The old model is not deleted.
    void SetModel(Vandrel::IModel* model);

    void SyncFromModel();
    void SyncToModel();
    void InitPhysics(const D3DXVECTOR3* position, float angle, const PhysicsParams* params);

private:
    Vandrel::IModel* m_model;
};

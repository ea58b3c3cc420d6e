/*
 * Keeps an engine model and the entity's movement state in step: construction reads the placement
 * from the model, and later changes are written back to it.
 */
#include "entities/Entity.h"

#include "core/GameGlobals.h"

#include <cmath>

Entity::Entity(String modelName, int id, const D3DXVECTOR3* origin, float angle)
    : m_model(g_Engine->CreateModel(modelName, id))
{
    // The empty test comes first so that modelName[0] is not read from an empty name.
    if (m_model && (modelName.IsEmpty() || modelName[0] != '*'))
    {
        m_model->SetPosition(*origin);
        m_model->SetForward(D3DXVECTOR3(std::cos(angle), std::sin(angle), 0));
    }
    SyncFromModel();
}

Entity::~Entity()
{
    delete m_model;
}

void Entity::SetModel(Vandrel::IModel* model)
{
    // The new model is moved to the entity's current placement, not the other way round.
    m_model = model;
    SyncToModel();
}

void Entity::SyncFromModel()
{
    if (!m_model)
        return;
    m_position = *m_model->GetPosition();
    m_forward = *m_model->GetForward();
    m_right = -*m_model->GetLeft();
    m_up = *m_model->GetUp();
}

void Entity::SyncToModel()
{
    if (!m_model)
        return;
    m_model->SetForward(m_forward);
    m_model->SetPosition(m_position);
}

void Entity::InitPhysics(const D3DXVECTOR3* position, float angle, const PhysicsParams* params)
{
    Init(position, angle);
    SetParams(params);
}

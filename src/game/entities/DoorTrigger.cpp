/*
 * Posts a trigger carrying the target name at every touch, whoever made it; its radius is 0, so
 * the name, not nearness, has to pick the receivers.
 */
#include "entities/DoorTrigger.h"

#include "core/GameGlobals.h"
#include "core/Vectors.h"
#include "entities/TriggerSystem.h"

DoorTrigger::DoorTrigger(String model, String target, int id) : Entity(model, id, &kOrigin, 0), m_id(id), m_target(target)
{
    if (Vandrel::IModel* m = GetModel())
        m->SetCollisionType(Vandrel::COLLISION_TRIGGER);
}

void DoorTrigger::OnTouch(Entity*)
{
    if (g_TriggerSystem)
        g_TriggerSystem->AddTrigger(TRIG_DoorTarget, TriggerSystem::kKey, m_id, &kOrigin, 0.0f, kLife, false, m_target);
}

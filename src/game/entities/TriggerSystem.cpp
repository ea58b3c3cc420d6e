/*
 * Owns the live triggers and passes them on to the entities that can react. Each update first
 * drops expired triggers, moves followers and ages the rest, then goes through the entities: the
 * AI handler gets first claim, and an entity it doesn't take is tried as a door or a piston. The
 * map holds raw pointers, so each path that erases an entry also deletes its trigger.
 */
#include "entities/TriggerSystem.h"

#include "ai/AIHandler.h"
#include "core/TrackedNew.h"
#include "entities/Door.h"
#include "entities/Entity.h"
#include "entities/EntityHandler.h"
#include "entities/Piston.h"

#include "core/GameGlobals.h"

TriggerSystem::~TriggerSystem()
{
    Clear();
}

int TriggerSystem::AddTrigger(int mask, int key, int ownerId, const D3DXVECTOR3* position, float radius, float life,
                              bool follow, String text)
{
    Trigger* trigger = TRACKED_NEW Trigger;
    trigger->m_mask = mask;
    trigger->m_owner = ownerId;
    trigger->m_position = *position;
    trigger->m_radius = radius;
    trigger->m_life = life;
    trigger->m_follow = follow;
    trigger->m_text = text;
    trigger->m_id = m_counter++;
    // Triggers with the same key keep the order they were added in, and Offer tries them in that
    // order.
    m_triggers.insert({key, trigger});
    return m_counter;
}

void TriggerSystem::RemoveTrigger(int id)
{
    // The map is sorted by key, not by serial number, so finding one takes a walk through it.
    for (auto it = m_triggers.begin(); it != m_triggers.end(); ++it)
        if (it->second->m_id == id)
        {
            delete it->second;
            m_triggers.erase(it);
            return;
        }
}

void TriggerSystem::Clear()
{
    for (auto& entry : m_triggers)
        delete entry.second;
    m_triggers.clear();
}

const Trigger* TriggerSystem::Offer(int mask, int ownerId, const std::function<bool(const Trigger&)>& accept,
                                    const std::function<bool(const Trigger&)>& handle) const
{
    // The callbacks run inside this walk, so they may add triggers but must not remove the one
    // they are given. The returned pointer lasts only until that trigger is deleted.
    for (const auto& entry : m_triggers)
    {
        const Trigger& t = *entry.second;
        if (!(t.m_mask & mask) || t.m_owner == ownerId)
            continue;
        if (accept && !accept(t))
            continue;
        if (handle(t))
            return &t;
    }
    return nullptr;
}

void TriggerSystem::Update(float dt)
{
    for (auto it = m_triggers.begin(); it != m_triggers.end();)
    {
        Trigger* t = it->second;
        // Tested before ageing: a life of 0.05 with a step of 0.1 falls to -0.05, is still offered
        // in this update and goes in the next. A life of 0 is dropped before this update offers
        // it.
        if (t->m_life <= 0.0f)
        {
            delete t;
            it = m_triggers.erase(it);
            continue;
        }
        if (t->m_follow && g_EntityHandler)
            if (Entity* owner = g_EntityHandler->FindEntityById(t->m_owner))
                t->m_position = *owner->GetModel()->GetPosition();
        if (t->m_life != Trigger::kPermanent)
            t->m_life -= dt;
        ++it;
    }

    if (!g_EntityHandler)
        return;
    // By index: a receiver may add entities.
    const std::vector<Entity*>& entities = g_EntityHandler->GetEntities();
    for (size_t i = 0; i < entities.size(); ++i)
    {
        Entity* entity = entities[i];
        if (g_AIHandler && g_AIHandler->OfferTriggers(entity, dt))
            continue;
        const int id = entity->GetModel() ? entity->GetModel()->GetId() : -1;
        // With no accept test, distance plays no part here; a piston decides by name alone. The
        // first trigger handled ends the offer, so each door or piston takes at most one per
        // update.
        if (Door* door = dynamic_cast<Door*>(entity))
            Offer(door->GetTriggerMask(), id, nullptr, [door](const Trigger& t) { return door->OnTrigger(&t); });
        else if (Piston* piston = dynamic_cast<Piston*>(entity))
            Offer(piston->GetTriggerMask(), id, nullptr, [piston](const Trigger& t) { return piston->OnTrigger(&t); });
    }
}

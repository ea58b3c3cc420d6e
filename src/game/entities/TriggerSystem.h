// Carries triggers from their makers to the receiving entities: each step it ages them, moves the
// ones that follow their owner, and offers them to the AI fighters, doors and pistons.
#pragma once

#include "entities/Trigger.h"

#include "Singleton.h"

#include <functional>
#include <map>

class TriggerSystem : public Singleton<TriggerSystem>
{
public:
    static constexpr int kKey = 100;
    static constexpr float kAICooldown = 0.07f;

    TriggerSystem() = default;
    ~TriggerSystem();

    // Returns the serial counter after the new trigger took its value.
    int AddTrigger(int mask, int key, int ownerId, const D3DXVECTOR3* position, float radius, float life, bool follow,
                   String text);
    void RemoveTrigger(int id);
    void Clear();
    void Update(float dt);

    // The first trigger, in key order, that shares a bit with mask, is not owned by ownerId, passes
    // accept (when given) and that handle reports handled; null when none does.
    const Trigger* Offer(int mask, int ownerId, const std::function<bool(const Trigger&)>& accept,
                         const std::function<bool(const Trigger&)>& handle) const;

    const std::multimap<int, Trigger*>& GetTriggers() const { return m_triggers; }

private:
    std::multimap<int, Trigger*> m_triggers;
    int m_counter = 0;
};

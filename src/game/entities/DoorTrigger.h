// A touch volume ("doortrigger") that opens the doors and fires the pistons named by its target.
#pragma once

#include "entities/Entity.h"

class DoorTrigger : public Entity
{
public:
    static constexpr float kLife = 0.01f;

    DoorTrigger(String model, String target, int id);
    // Whoever touches it posts a door-target trigger with its target for one step.
    void OnTouch(Entity* other) override;
    void Update(float) override {}

    const String& GetTarget() const { return m_target; }

private:
    int m_id;
    String m_target;
};

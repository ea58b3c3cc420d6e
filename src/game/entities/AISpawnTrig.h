// A volume that spawns the AI fighters of its group the first time anyone touches it.
#pragma once

#include "entities/TriggerVolume.h"

class AISpawnTrig : public TriggerVolume
{
public:
    AISpawnTrig(String model, char group, int id) : TriggerVolume(model, id), m_group(group) {}
    void OnTouch(Entity* other) override;

    char GetGroup() const { return m_group; }
    bool IsArmed() const { return m_armed; }

private:
    char m_group;
    bool m_armed = true;
};

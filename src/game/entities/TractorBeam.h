// A shaft that lifts the characters inside it ("trigger_tractorbeam"), pulls them to its axis and
// throws them out of its top; shown by a spiral of particles. Locked while its group's enemies live.
#pragma once

#include "entities/TriggerVolume.h"

class TractorBeam : public TriggerVolume
{
public:
    static constexpr float kEjectSpeed = 650.0f;
    static constexpr float kAxisTolerance = 2.0f;

    TractorBeam(String model, int id, char group);
    void OnTouch(Entity* other) override;
    void SetLocked(bool locked, char group);

    char GetGroup() const { return m_group; }
    bool IsLocked() const { return m_locked; }

private:
    char m_group;
    bool m_locked = false;
};

// A sliding door ("func_door") on a brush model of the level. It opens along its facing when it is
// touched or triggered by name, waits fully open, and closes again; "uses" limits its cycles or
// keeps it open or shut. Locked while the enemies of its group live.
#pragma once

#include "entities/Entity.h"

struct Trigger;

class Door : public Entity
{
public:
    static constexpr float kStaysOpen = 999999.0f;
    static constexpr float kClosesForGood = 999998.0f;

    // The "uses" that mean more than a number of cycles (any other count limits the cycles).
    static constexpr int kUsesUnlimited = 0;
    // Starts open; its first touch lets it close, for good.
    static constexpr int kUsesStartsOpen = 1;
    // Opens at every touch until its trigger finds it open: then it closes for good.
    static constexpr int kUsesUntilTriggered = -1;
    // Closed for good: touches do nothing.
    static constexpr int kUsesShut = -2;

    // angle in degrees: -1 opens upward, -2 downward, any other toward that compass angle.
    Door(String model, String name, int id, float angle, float speed, int uses, char group, float wait);

    void OnTouch(Entity* other) override;
    void Update(float dt) override;

    // A trigger naming this door touches it; true when the name matched.
    bool OnTrigger(const Trigger* t);
    void SetLocked(bool locked, char group);

    bool IsClosing() const { return m_closing; }
    void AddClosedDistance(float distance) { m_closedDistance += distance; }

    int GetTriggerMask() const { return m_triggerMask; }
    const String& GetName() const { return m_name; }
    char GetGroup() const { return m_group; }
    bool IsLocked() const { return m_locked; }
    bool IsOpen() const { return m_open; }
    int GetUses() const { return m_uses; }
    int GetCycles() const { return m_cycles; }
    float GetLength() const { return m_length; }
    const D3DXVECTOR3& GetHome() const { return m_home; }
    const D3DXVECTOR3& GetFacing() const { return m_facing; }

private:
    int m_uses;
    int m_cycles = 0;
    float m_closedDistance = 0;
    float m_angle;
    float m_travelSpeed;
    bool m_open = false;
    bool m_closing = false;
    bool m_closedOnce = false;
    bool m_locked = false;
    float m_waitTimer = 0;
    float m_wait;
    float m_length = 0;
    int m_triggerMask;
    D3DXVECTOR3 m_home;
    String m_name;
    char m_group;
    D3DXVECTOR3 m_facing;
};

// A platform ("func_plat") on a brush model: touched with something on it, it moves by its height
// (negative rises), waits at the far end and comes back. Locked while its group's enemies live.
#pragma once

#include "entities/Entity.h"

class Elevator : public Entity
{
public:
    static constexpr float kFarEndWait = 4.0f;

    // height: the key's travel; it is moved toward zero by the platform's own height, and a height
    // smaller than that becomes 0 (with a warning) instead of crossing zero.
    Elevator(String model, int id, float height, float speed, char group);

    void OnTouch(Entity* other) override;
    void Update(float dt) override;
    void SetLocked(bool locked, char group);
    // Whether its last step was held (something in its way); a hold that starts is logged.
    void SetHeld(bool held);

    // Whether it has come back past its home height.
    bool IsPastHome() const;
    // The height it is bound for: its far end, or home coming back.
    float TripEnd() const { return m_returning ? m_home.z : m_home.z - m_height; }
    // How far it has yet to go to that height; 0 once there.
    float TripLeft() const;
    float GetHeight() const { return m_height; }
    const D3DXVECTOR3& GetHome() const { return m_home; }
    bool IsMoving() const { return m_moving; }
    bool IsReturning() const { return m_returning; }
    bool IsLocked() const { return m_locked; }
    char GetGroup() const { return m_group; }

private:
    // Writes "platform from <home x y z> <what>" to the log (its start, arrivals and holds).
    void Say(const char* what) const;

    float m_travelSpeed;
    bool m_moving = false;
    bool m_returning = false;
    bool m_held = false;
    float m_waitTimer = 0;
    float m_height;
    D3DXVECTOR3 m_home;
    bool m_locked = false;
    char m_group;
};

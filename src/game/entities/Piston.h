// A launcher ("func_piston") on a brush model: touched or triggered by name with something on it,
// it extends along its direction, launches the characters standing on it, waits and retracts.
// The first character an extension throws is logged ("piston <name> throws a character").
#pragma once

#include "entities/Entity.h"

struct Trigger;

class Piston : public Entity
{
public:
    static constexpr float kOutWait = 0.5f;
    static constexpr float kLaunchLift = 10.0f;

    // direction is kept as given: a longer vector moves the piston faster.
    Piston(String model, String name, int id, float length, float speed, D3DXVECTOR3 direction, float pushMagnitude);

    void OnTouch(Entity* other) override;
    void Update(float dt) override;
    bool OnTrigger(const Trigger* t);

    bool IsRetracting() const { return m_retracting; }
    bool IsExtending() const { return m_extending; }
    // Where it is bound for: its length out along its direction, or home retracting.
    D3DXVECTOR3 TripEnd() const;
    // How far it has yet to go to that end; 0 once there.
    float TripLeft() const;
    float GetLength() const { return m_length; }
    const D3DXVECTOR3& GetHome() const { return m_home; }
    const D3DXVECTOR3& GetDirection() const { return m_direction; }
    int GetTriggerMask() const { return m_triggerMask; }
    const String& GetName() const { return m_name; }

private:
    void Launch();

    String m_name;
    int m_triggerMask;
    float m_travelSpeed;
    bool m_extending = false;
    bool m_retracting = false;
    // Whether this extension has thrown anyone yet (the first throw is logged).
    bool m_thrown = false;
    float m_waitTimer = 0;
    float m_length;
    D3DXVECTOR3 m_home;
    D3DXVECTOR3 m_direction;
    float m_pushMagnitude;
};

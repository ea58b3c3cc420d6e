// A stimulus carried from one entity to others: who may take it (mask), where it reaches, how long
// it lives and what it says.
#pragma once

#include "platform/String.h"
#include "platform/d3dx9math.h"

enum TriggerMask
{
    TRIG_Player = 1,       // the player's presence, for the AI
    TRIG_DoorTarget = 16,  // a target name, for doors and pistons
};

struct Trigger
{
    static constexpr float kPermanent = 999999.0f;

    int m_mask = 0;
    int m_id = 0;          // serial number
    int m_owner = 0;       // model id of the maker, which never receives it
    D3DXVECTOR3 m_position{0, 0, 0};
    float m_radius = 0;    // compared with squared distances: a squared length
    float m_life = 0;      // seconds left; kPermanent never ages
    bool m_follow = false; // the position follows the owner's model
    String m_text;

    // Whether a receiver at position may take it: the squared distance is at most m_radius.
    bool Reaches(const D3DXVECTOR3& position) const
    {
        const D3DXVECTOR3 d = position - m_position;
        return d.x * d.x + d.y * d.y + d.z * d.z <= m_radius;
    }
};

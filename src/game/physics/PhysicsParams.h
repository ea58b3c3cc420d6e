// Movement parameters and counters of a moving entity; the same block ends each character profile.
#pragma once

struct PhysicsParams
{
    float m_minSpeed = 5.0f;        // given at once when a driven character starts from rest
    float m_maxSpeed = 333.0f;
    float m_acceleration = 600.0f;  // per second while driven
    float m_stepTime = 0.0f;        // length of the current step, written by each move
    float m_jumpSpeed = 650.0f;
    int m_jumpsUsed = 0;            // since the last landing
    int m_extraUsed = 0;            // cleared on landing
    int m_maxJumps = 2;
    int m_extraLimit = 2;
    bool m_driven = false;          // pushed by its owner this step: accelerates, no ground friction
    float m_launchTime = 0.0f;
    float m_launchTimer[3] = {0.0f, 0.0f, 0.0f};   // start, previous, current
};

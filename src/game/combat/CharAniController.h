// Plays a fighter's skeletal animations on its model: each state names an animation set, a new
// state cross-fades in over the model's four tracks in turn, and the controller's own clock drives
// the model's animation time. One-shot states (hit reactions, death, attacks) run to their end
// unless forced aside, then fall back to idle.
#pragma once

#include "combat/AttackId.h"
#include "entities/Entity.h"

enum AnimState
{
    AS_None = -1,
    AS_Idle = 0,
    AS_RunForward = 1,
    AS_RunBack = 2,
    AS_WalkLeft = 3,
    AS_WalkRight = 4,
    AS_Walk = 5,
    AS_NoAnimation = 6,
    AS_WalkLeft2 = 7,
    AS_WalkRight2 = 8,
    AS_Dash = 9,
    AS_Jump = 10,
    AS_Block = 11,
    AS_HitHigh = 12,
    AS_HitLow = 13,
    AS_Knockdown = 14,
    AS_Death = 15,
    AS_Punch1 = 16,
    AS_Punch2 = 17,
    AS_Punch3 = 18,
    AS_Punch4 = 19,
    AS_Kick1 = 20,
    AS_Kick2 = 21,
    AS_Kick3 = 22,
    AS_Kick4 = 23,
};

inline bool IsOneShotState(int state) { return state >= AS_HitHigh && state <= AS_Kick4; }
inline bool IsAttackState(int state) { return state >= AS_Punch1 && state <= AS_Kick4; }
inline bool IsHitReactionState(int state) { return state >= AS_HitHigh && state <= AS_Knockdown; }

class CharAniController : public Entity
{
public:
    CharAniController(String modelName, int id, const D3DXVECTOR3* origin, float angle);

    void SetAnimation(AnimState state, bool holdAtEnd, double blendTime, double startTime, bool force);
    void Update(float dt) override;

    static String AnimationName(AnimState state);
    static AnimState ActionToAnimation(AttackId attack);

    void SetSpeedScale(float scale) { m_speedScale = scale; }
    void SetPlaybackSpeed(float speed) { m_playbackSpeed = speed; }
    float GetSpeedScale() const { return m_speedScale; }
    float GetPlaybackSpeed() const { return m_playbackSpeed; }
    double GetAnimTime() const { return m_time; }
    double GetAnimLength() const { return m_animLength; }
    AnimState GetState() const { return m_state; }
    bool IsFinished() const { return m_finished; }
    int GetTrack() const { return m_track; }
    // Stops the clock at the time (the killing blow holds the death pose there).
    void SetTimeClamp(bool on, double time);

    static constexpr double kIdleBlend = 0.25;
    static constexpr double kAttackLeaveBlend = 0.1;

private:
    D3DXEVENTHANDLE m_fadeOutEvent;
    D3DXEVENTHANDLE m_disableEvent;
    D3DXEVENTHANDLE m_fadeInEvent;
    float m_speedScale;
    float m_playbackSpeed;
    double m_time;
    double m_animLength;
    int m_track;
    AnimState m_state;
    bool m_looping;
    bool m_finished;
    double m_clampTime;
    bool m_clamp;
};

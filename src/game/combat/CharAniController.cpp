/*
 * Cross-fades a model between animation sets and decides when a new state may replace the current
 * one. SetAnimation starts the next track and restarts the clock; Update advances that clock,
 * passes it to the model and, at the end of a one-shot state, requests idle. The two share
 * m_looping and m_finished: an unforced request is refused while a one-shot state is unfinished,
 * unless the clock is clamped.
 */
#include "combat/CharAniController.h"

namespace
{
    // Indexed by AnimState, so the order must follow the enum; states may share a set, as AS_Dash
    // and AS_Kick4 do with "kick4".
    const char* const kAnimationNames[] = {
        "idle",     "run",     "run",       "walkleft", "walkright", "walk",   "",       "walkleft",
        "walkright", "kick4",  "jump",      "block",    "hithigh",   "hitlow", "knockdown", "death",
        "punch1",   "punch2",  "punch3",    "punch4",   "kick1",     "kick2",  "kick3",  "kick4",
    };
    constexpr int kStateCount = sizeof(kAnimationNames) / sizeof(kAnimationNames[0]);
    constexpr UINT kTrackCount = 4;
    // A one-shot state counts as finished this close to its end.
    constexpr double kEndTolerance = 0.0001;
    constexpr float kWalkSpeed = 1.8f;
}

CharAniController::CharAniController(String modelName, int id, const D3DXVECTOR3* origin, float angle)
    : Entity(modelName, id, origin, angle), m_fadeOutEvent(0), m_disableEvent(0), m_fadeInEvent(0),
      m_speedScale(1.0f), m_playbackSpeed(1.0f), m_time(0.0), m_animLength(0.0), m_track(0), m_state(AS_None),
      m_looping(true), m_finished(true), m_clampTime(0.0), m_clamp(false)
{
    SetPlaybackSpeed(1.0f);
}

String CharAniController::AnimationName(AnimState state)
{
    if (state < 0 || state >= kStateCount)
        return String();
    return kAnimationNames[state];
}

AnimState CharAniController::ActionToAnimation(AttackId attack)
{
    switch (attack)
    {
    case ATK_Jab: return AS_Punch1;
    case ATK_ShortUppercut: return AS_Punch2;
    case ATK_Reverse: return AS_Punch4;
    case ATK_SnapKick: return AS_Kick1;
    case ATK_SideKick: return AS_Kick4;
    case ATK_Roundhouse: return AS_Kick3;
    case ATK_Dash: return AS_Dash;
    default: return AS_Idle;
    }
}

void CharAniController::SetTimeClamp(bool on, double time)
{
    m_clamp = on;
    m_clampTime = time;
}

void CharAniController::SetAnimation(AnimState state, bool holdAtEnd, double blendTime, double startTime, bool force)
{
    // Repeating the current state is normally refused, which lets callers ask on each update
    // without restarting the animation.
    const bool accepted = force || m_clamp || (state != m_state && (m_looping || m_finished));
    Vandrel::IModel* model = GetModel();
    if (!accepted || !model)
        return;
    // Leaving an attack overrides the caller's time: a request with 0.25 fades over 0.1 instead.
    if (IsAttackState(m_state))
        blendTime = kAttackLeaveBlend;

    // Tracks are used in turn, 3 being followed by 0, so the old one can still fade out on its
    // own.
    const UINT next = (static_cast<UINT>(m_track) + 1) % kTrackCount;
    model->ResetTime();
    model->SetTrackEnable(next, true);
    model->SetTrackWeight(next, 0.0f);
    model->SetTrackSpeed(next, 1.0f);
    model->SetTrackPosition(next, 0.0);
    model->UnkeyEvent(m_disableEvent);
    // A fade-in still keyed for the current track would work against the fade-out keyed below.
    model->UnkeyEvent(m_fadeInEvent);

    // The old track fades out and switches off; the new one fades in over the same time.
    m_fadeOutEvent = model->KeyTrackWeight(m_track, 0.0f, model->GetTime(), blendTime, D3DXTRANSITION_LINEAR);
    m_disableEvent = model->KeyTrackEnable(m_track, false, model->GetTime() + blendTime);
    model->SetTrackAnimation(next, AnimationName(state));
    m_fadeInEvent = model->KeyTrackWeight(next, 1.0f, model->GetTime(), blendTime, D3DXTRANSITION_LINEAR);
    if (holdAtEnd)
        model->KeyTrackSpeed(next, 0.0f, model->GetTime() + model->GetTrackLength(next), 0.0, D3DXTRANSITION_LINEAR);

    m_track = static_cast<int>(next);
    if (IsOneShotState(state))
    {
        m_looping = false;
        m_finished = false;
    }
    else
        m_looping = true;
    m_state = state;
    m_time = startTime;
    m_animLength = model->GetTrackLength(m_track);

    // A negative speed plays a set backwards: running back reuses "run" at -1.
    if (state == AS_WalkRight)
        model->SetTrackSpeed(m_track, kWalkSpeed);
    else if (state == AS_WalkLeft)
        model->SetTrackSpeed(m_track, -kWalkSpeed);
    else if (state == AS_RunBack)
        model->SetTrackSpeed(m_track, -1.0f);
}

void CharAniController::Update(float dt)
{
    const double advance = dt * m_playbackSpeed * m_speedScale;
    // A step that would reach the clamp time is skipped whole, so a one-shot state clamped before
    // its end does not finish.
    if (!m_clamp || m_time + advance < m_clampTime)
    {
        m_time += advance;
        if (GetModel())
            GetModel()->SetTime(m_time);
    }
    if (!m_looping && m_animLength - kEndTolerance <= m_time)
    {
        // Set before the request for idle, which is unforced and would otherwise be refused.
        m_finished = true;
        m_playbackSpeed = 1.0f;
        SetAnimation(AS_Idle, false, kIdleBlend, 0.0, false);
    }
}

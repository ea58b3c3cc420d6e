// The per-frame part of Sound: the music's fade steps, the listener, and the 3D sounds with the
// level's hearing test.
#include "sound/Sound.h"

#include "core/Check.h"
#include "interface/IModel.h"
#include "world/BspLevel.h"

namespace Vandrel
{
    namespace
    {
        // A fade step is taken once more than this much dt has built up: at 0.02 a frame, the
        // third frame reaches 0.06 and steps.
        constexpr float FADE_INTERVAL = 0.05f;

        // World axes (z up) to the sound library's (y up).
        void ToSoundAxes(const D3DXVECTOR3& v, float* out)
        {
            out[0] = v.x;
            out[1] = v.z;
            out[2] = v.y;
        }
    }

    // Takes one step of the fade that applies: a pending cross-fade lowers the old music and then
    // swaps the streams, otherwise the volume moves towards m_musicTarget. At the target neither
    // comparison holds and the volume rests.
    void Sound::FadeStep()
    {
        if (m_crossFadePending && m_musicChannel != -1)
        {
            // Lifts the volume to one step so that the next line passes 0 and not a negative
            // volume: at 3 with a step of 5 it becomes 5, and 5 - 5 is 0.
            if (m_musicCurrent - m_fadeStep < 0.0f)
                m_musicCurrent = m_fadeStep;
            SetVolume(m_musicCurrent - m_fadeStep, VOLUME_MUSIC_NOW);
            if (m_musicCurrent < 1.0f)
            {
                VCHECK_FMOD(FSOUND_Stream_Stop(m_musicStream));
                VCHECK_FMOD(FSOUND_StopSound(m_musicChannel));
                // The stopped music no longer counts as playing, so this one starts at once.
                m_musicChannel = -1;
                PlayStream(m_pendingMusic);
                m_crossFadePending = false;
                ApplyStepRule();
            }
        }
        else if (!m_crossFadePending && m_musicChannel != -1 && float(m_musicTarget) > m_musicCurrent)
        {
            float next = m_musicCurrent + m_fadeStep;
            if (next > float(m_musicTarget))
                next = float(m_musicTarget);
            SetVolume(next, VOLUME_MUSIC_NOW);
        }
        else if (m_musicChannel != -1 && float(m_musicTarget) < m_musicCurrent)
        {
            float next = m_musicCurrent - m_fadeStep;
            if (next < float(m_musicTarget))
                next = float(m_musicTarget);
            SetVolume(next, VOLUME_MUSIC_NOW);
        }
    }

    bool Sound::IsAudible(const D3DXVECTOR3& listener, const D3DXVECTOR3& position) const
    {
        // Without a level FindLeaf gives -1, which GetLeaf would use as an index, so the sound
        // counts as audible instead.
        if (!m_level || !m_level->IsLoaded())
            return true;
        const int listenerLeaf = m_level->FindLeaf(listener);
        const int soundLeaf = m_level->FindLeaf(position);
        return m_level->IsClusterAudible(m_level->GetLeaf(listenerLeaf)->cluster, m_level->GetLeaf(soundLeaf)->cluster);
    }

    void Sound::Update(float dt, const D3DXVECTOR3* position, const D3DXVECTOR3* velocity, const D3DXVECTOR3* forward,
                       const D3DXVECTOR3* up)
    {
        m_fadeClock += dt;
        FSOUND_3D_Listener_SetCurrent(0, 2);
        if (m_fadeClock > FADE_INTERVAL)
        {
            FadeStep();
            m_fadeClock = 0.0f;
        }

        float listenerPosition[3], listenerVelocity[3], listenerForward[3], listenerUp[3];
        ToSoundAxes(*position, listenerPosition);
        ToSoundAxes(*velocity, listenerVelocity);
        ToSoundAxes(*forward, listenerForward);
        ToSoundAxes(*up, listenerUp);
        // A dt of 0 skips the division, which would give infinities or NaNs.
        if (dt > 0.0f)
            for (float& v : listenerVelocity)
                v /= dt;

        for (SampleRecord& record : s_samples)
        {
            if (!FSOUND_IsPlaying(record.channel))
            {
                record.channel = -1;
                continue;
            }
            // A sound tied to a model follows it, so the model must live as long as its record
            // points to it.
            const D3DXVECTOR3 at = record.model ? *record.model->GetPosition() : record.fixedPoint;
            if (!record.is2D)
            {
                // An inaudible sound is muted, not stopped, so it runs on and is heard from its
                // present point once the listener can hear it. The test takes world axes, as the
                // level does.
                FSOUND_SetVolume(record.channel, IsAudible(*position, at) ? 255 : 0);
                float soundPosition[3], soundVelocity[3];
                ToSoundAxes(at, soundPosition);
                ToSoundAxes(at - record.lastPosition, soundVelocity);
                VCHECK_FMOD(FSOUND_3D_SetAttributes(record.channel, soundPosition, soundVelocity));
            }
            // Stored only after the velocity has been taken from the old value; set earlier, the
            // difference would be zero.
            record.lastPosition = at;
        }

        FSOUND_3D_Listener_SetAttributes(listenerPosition, listenerVelocity, listenerForward[0], listenerForward[1],
                                         listenerForward[2], listenerUp[0], listenerUp[1], listenerUp[2]);
        // Comes last so that FMOD works with this frame's listener and sound positions.
        FSOUND_Update();
    }
}

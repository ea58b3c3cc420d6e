// Channels: one OpenAL source each, taken for a sample or a stream. A handle carries the channel's
// index in its low 12 bits and, above them, how often the channel had been taken, so a handle of
// an earlier sound no longer reaches the channel once it plays another.
#include "FmodInternal.h"

namespace Fsound
{
    namespace
    {
        // 12 index bits and 19 serial bits fill 31, so a handle is never negative and -1 stays
        // free to mean failure.
        constexpr int INDEX_BITS = 12;
        constexpr int INDEX_MASK = (1 << INDEX_BITS) - 1;
        constexpr unsigned SERIAL_MASK = 0x7FFFF;
        // Counts the channels taken so far; g_startedAt holds that count for each channel's latest
        // taking, so a smaller number means an older sound.
        unsigned long long g_started = 0;
        std::vector<unsigned long long> g_startedAt;

        // Works from the address, so the reference must be to the element in the channel array and
        // not to a copy.
        int IndexOf(const Channel& channel) { return int(&channel - TheSystem().channels.data()); }
    }

    int HandleOf(const Channel& channel)
    {
        // Index 5 with serial 3 gives 3 * 4096 + 5 = 12293.
        return IndexOf(channel) | int((channel.serial & SERIAL_MASK) << INDEX_BITS);
    }

    Channel* FindChannel(int handle)
    {
        System& s = TheSystem();
        if (!s.initialised)
        {
            FSOUND_SetLastError(FMOD_ERR_UNINITIALIZED);
            return nullptr;
        }
        if (handle < 0 || (handle & INDEX_MASK) >= int(s.channels.size()))
        {
            FSOUND_SetLastError(FMOD_ERR_INVALID_PARAM);
            return nullptr;
        }
        Channel& channel = s.channels[size_t(handle & INDEX_MASK)];
        // A bare index names the channel whatever it plays.
        const unsigned serial = unsigned(handle) >> INDEX_BITS;
        // Serial 0 marks a bare index. TakeChannel skips serials whose low 19 bits are 0, so a
        // handle for a taken channel is never mistaken for one.
        if (serial != 0 && serial != (channel.serial & SERIAL_MASK))
        {
            FSOUND_SetLastError(FMOD_ERR_INVALID_PARAM);
            return nullptr;
        }
        return &channel;
    }

    // Frees the channel but leaves its serial, so the old handle still finds it, now silent, until
    // the channel is taken again.
    void StopChannel(Channel& channel)
    {
        if (channel.stream)
            StreamDetach(channel.stream);
        // Back to the initial state, so a sound started paused on it later waits there.
        alSourceRewind(channel.source);
        // OpenAL refuses to change the buffer of a playing or paused source, so the rewind has to
        // come first.
        alSourcei(channel.source, AL_BUFFER, 0);
        channel.sample = nullptr;
        channel.stream = nullptr;
        channel.inUse = false;
        channel.paused = false;
    }

    bool ChannelIsPlaying(Channel& channel)
    {
        if (!channel.inUse)
            return false;
        if (channel.stream)
            return StreamIsPlaying(channel.stream);
        ALint state = AL_STOPPED;
        alGetSourcei(channel.source, AL_SOURCE_STATE, &state);
        // A sound started paused has never been played, so its source is still in the initial
        // state. It counts as playing, or TakeChannel would give its channel away.
        return state == AL_PLAYING || state == AL_PAUSED || (channel.paused && state == AL_INITIAL);
    }

    Channel* TakeChannel(int index, int priority)
    {
        System& s = TheSystem();
        if (!s.initialised)
        {
            FSOUND_SetLastError(FMOD_ERR_UNINITIALIZED);
            return nullptr;
        }
        // Existing entries keep their values, and new ones start at 0, the oldest possible.
        g_startedAt.resize(s.channels.size());
        Channel* taken = nullptr;
        if (index == FSOUND_FREE)
        {
            for (Channel& channel : s.channels)
                if (!ChannelIsPlaying(channel))
                {
                    taken = &channel;
                    break;
                }
            // All busy: the lowest priority not above the new sound's, the oldest of equals.
            const bool anyIdle = taken != nullptr;
            // With priorities 10, 5 and 5 and a new sound of 7, the first channel is out of reach
            // and the older of the other two gives way. When an idle channel was found, the loop
            // changes nothing.
            for (Channel& channel : s.channels)
            {
                if (anyIdle || channel.priority > priority)
                    continue;
                if (!taken || channel.priority < taken->priority ||
                    (channel.priority == taken->priority &&
                     g_startedAt[size_t(IndexOf(channel))] < g_startedAt[size_t(IndexOf(*taken))]))
                    taken = &channel;
            }
            if (!taken)
            {
                FSOUND_SetLastError(FMOD_ERR_CHANNEL_ALLOC);
                return nullptr;
            }
        }
        else if (index >= 0 && index < int(s.channels.size()))
            taken = &s.channels[size_t(index)];
        else
        {
            FSOUND_SetLastError(FMOD_ERR_INVALID_PARAM);
            return nullptr;
        }
        // A channel asked for by index is taken over whatever it plays and whatever its priority.
        StopChannel(*taken);
        ++taken->serial;
        // After 0x7FFFF the low bits wrap to 0, which would read as a bare index, so that value is
        // passed over.
        if ((taken->serial & SERIAL_MASK) == 0)
            ++taken->serial;
        taken->inUse = true;
        // Volume settings of the previous sound must not carry over to the new one.
        taken->volume = 255;
        taken->absolute = false;
        taken->priority = priority;
        g_startedAt[size_t(IndexOf(*taken))] = ++g_started;
        return taken;
    }

    // The gain is the channel's share of 255 times the master's, so 128 under a master of 128
    // gives about 0.25. An absolute volume leaves the master out.
    void ApplyGain(Channel& channel)
    {
        const float master = channel.absolute ? 1.0f : float(TheSystem().sfxMaster) / 255.0f;
        alSourcef(channel.source, AL_GAIN, float(channel.volume) / 255.0f * master);
    }
}

using Fsound::Channel;
using Fsound::FindChannel;

int FSOUND_PlaySound(int channel, FSOUND_SAMPLE* sample)
{
    return FSOUND_PlaySoundEx(channel, sample, nullptr, FALSE);
}

// Takes a channel and then sets its source up anew, because the source keeps the looping, position
// and pitch of the sound before. Returns the handle, or -1 when there is no sample or no channel;
// dsp has no effect.
int FSOUND_PlaySoundEx(int index, FSOUND_SAMPLE* sample, FSOUND_DSPUNIT* dsp, BOOL startPaused)
{
    static_cast<void>(dsp);
    if (!sample)
    {
        FSOUND_SetLastError(FMOD_ERR_INVALID_PARAM);
        return -1;
    }
    Channel* channel = Fsound::TakeChannel(index, sample->defaultPriority);
    if (!channel)
        return -1;
    const ALuint source = channel->source;
    channel->sample = sample;
    // A sample with both flags set is treated as 2D.
    channel->is3D = (sample->mode & FSOUND_HW2D) == 0 && (sample->mode & FSOUND_HW3D) != 0;
    const float zero[3] = {0, 0, 0};
    alSourcei(source, AL_BUFFER, ALint(sample->buffer));
    alSourcei(source, AL_LOOPING, sample->loop ? AL_TRUE : AL_FALSE);
    alSourcefv(source, AL_POSITION, zero);
    alSourcefv(source, AL_VELOCITY, zero);
    alSourcef(source, AL_PITCH, 1.0f);
    if (channel->is3D)
    {
        alSourcei(source, AL_SOURCE_RELATIVE, AL_FALSE);
        alSourcef(source, AL_REFERENCE_DISTANCE, sample->minDistance);
        alSourcef(source, AL_MAX_DISTANCE, sample->maxDistance);
        alSourcef(source, AL_ROLLOFF_FACTOR, 1.0f);
    }
    else
    {
        // Placed at the listener's own position with no rolloff, the sound is heard the same
        // wherever the listener moves.
        alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
    }
    Fsound::ApplyGain(*channel);
    // A sound started paused is left in the initial state, from which FSOUND_SetPaused starts it
    // later.
    channel->paused = startPaused != FALSE;
    if (!channel->paused)
        alSourcePlay(source);
    return Fsound::HandleOf(*channel);
}

BOOL FSOUND_StopSound(int handle)
{
    Channel* channel = FindChannel(handle);
    if (!channel)
        return FALSE;
    Fsound::StopChannel(*channel);
    return TRUE;
}

BOOL FSOUND_IsPlaying(int handle)
{
    Channel* channel = FindChannel(handle);
    return channel && Fsound::ChannelIsPlaying(*channel);
}

BOOL FSOUND_SetPaused(int handle, BOOL paused)
{
    Channel* channel = FindChannel(handle);
    if (!channel)
        return FALSE;
    // On an idle channel only the flag changes, and taking the channel clears it again.
    channel->paused = paused != FALSE;
    if (!channel->inUse)
        return TRUE;
    ALint state = AL_STOPPED;
    alGetSourcei(channel->source, AL_SOURCE_STATE, &state);
    // Only a change that fits the source's state is made. A sound that has run to its end is in
    // the stopped state, so lifting the pause does not start it again.
    if (channel->paused && state == AL_PLAYING)
        alSourcePause(channel->source);
    else if (!channel->paused && (state == AL_PAUSED || state == AL_INITIAL))
        alSourcePlay(channel->source);
    return TRUE;
}

BOOL FSOUND_SetLoopMode(int handle, unsigned int mode)
{
    Channel* channel = FindChannel(handle);
    if (!channel)
        return FALSE;
    const bool loop = (mode & FSOUND_LOOP_NORMAL) != 0;
    // For a stream the flag goes to the stream itself, and the looping of the source is left
    // untouched.
    if (channel->stream)
        channel->stream->loop = loop;
    else
        alSourcei(channel->source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    return TRUE;
}

namespace
{
    BOOL SetChannelVolume(int handle, int volume, bool absolute)
    {
        Channel* channel = FindChannel(handle);
        if (!channel)
            return FALSE;
        // Out-of-range volumes are clamped, 300 to 255 and -5 to 0. The absolute flag is stored
        // with the volume, so the latest setter decides whether the master applies.
        channel->volume = volume < 0 ? 0 : volume > 255 ? 255 : volume;
        channel->absolute = absolute;
        Fsound::ApplyGain(*channel);
        return TRUE;
    }
}

BOOL FSOUND_SetVolume(int handle, int volume) { return SetChannelVolume(handle, volume, false); }

BOOL FSOUND_SetVolumeAbsolute(int handle, int volume) { return SetChannelVolume(handle, volume, true); }

BOOL FSOUND_SetPriority(int handle, int priority)
{
    Channel* channel = FindChannel(handle);
    if (!channel)
        return FALSE;
    // Has no effect on the sound itself; it counts when TakeChannel looks for a channel to give
    // up.
    channel->priority = priority < 0 ? 0 : priority > 255 ? 255 : priority;
    return TRUE;
}

BOOL FSOUND_3D_SetAttributes(int handle, const float* position, const float* velocity)
{
    Channel* channel = FindChannel(handle);
    if (!channel)
        return FALSE;
    // A 2D channel takes the call and keeps playing unpositioned.
    if (!channel->is3D)
        return TRUE;
    float v[3];
    // Either vector may be null, and the source then keeps the value it had.
    if (position)
    {
        Fsound::ToOpenAL(position, v);
        alSourcefv(channel->source, AL_POSITION, v);
    }
    if (velocity)
    {
        Fsound::ToOpenAL(velocity, v);
        alSourcefv(channel->source, AL_VELOCITY, v);
    }
    return TRUE;
}

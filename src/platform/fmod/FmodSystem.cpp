// The one sound system: the OpenAL device and context, the channels' sources, the master volume,
// the distance factor, the listeners and the per-frame update.
#include "FmodInternal.h"

#include "platform/win32_system.h"

namespace Fsound
{
    System& TheSystem()
    {
        static System system;
        return system;
    }

    void ApplyListener()
    {
        const System& s = TheSystem();
        const Listener& l = s.listeners[0];
        float position[3], velocity[3], orientation[6];
        ToOpenAL(l.position, position);
        ToOpenAL(l.velocity, velocity);
        // Without a direction (zero vectors) the listener faces the default way.
        const Listener fallback;
        auto length = [](const float* v) { return v[0] * v[0] + v[1] * v[1] + v[2] * v[2]; };
        const bool oriented = length(l.forward) > 0 && length(l.up) > 0;
        ToOpenAL(oriented ? l.forward : fallback.forward, orientation);
        ToOpenAL(oriented ? l.up : fallback.up, orientation + 3);
        alListenerfv(AL_POSITION, position);
        alListenerfv(AL_VELOCITY, velocity);
        alListenerfv(AL_ORIENTATION, orientation);
    }

    namespace
    {
        // Releases the sources, the context and the device, whatever of them exists.
        void ReleaseOutput(System& s)
        {
            for (Channel& channel : s.channels)
                if (channel.source)
                    alDeleteSources(1, &channel.source);
            s.channels.clear();
            alcMakeContextCurrent(nullptr);
            if (s.context)
                alcDestroyContext(s.context);
            if (s.device)
                alcCloseDevice(s.device);
            s.context = nullptr;
            s.device = nullptr;
        }

        // The library stands for this backend: present while OpenAL can open its output.
        bool Present()
        {
            ALCdevice* device = alcOpenDevice(nullptr);
            if (!device)
                return false;
            alcCloseDevice(device);
            return true;
        }

        [[maybe_unused]] const bool g_registered = (PlatformRegisterSystemLibrary("fmod.dll", Present), true);
    }
}

using Fsound::TheSystem;

BOOL FSOUND_SetHWND(void* hwnd)
{
    if (TheSystem().initialised)
    {
        FSOUND_SetLastError(FMOD_ERR_BUSY);
        return FALSE;
    }
    // The output has no window of its own to follow.
    static_cast<void>(hwnd);
    return TRUE;
}

BOOL FSOUND_Init(int mixrate, int maxchannels, unsigned int flags)
{
    static_cast<void>(flags);
    Fsound::System& s = TheSystem();
    if (s.initialised)
    {
        FSOUND_SetLastError(FMOD_ERR_BUSY);
        return FALSE;
    }
    if (mixrate < 4000 || maxchannels < 1 || maxchannels > 256)
    {
        FSOUND_SetLastError(FMOD_ERR_INVALID_PARAM);
        return FALSE;
    }
    s.device = alcOpenDevice(nullptr);
    if (!s.device)
    {
        FSOUND_SetLastError(FMOD_ERR_INIT);
        return FALSE;
    }
    const ALCint attributes[] = {ALC_FREQUENCY, mixrate, ALC_MONO_SOURCES, maxchannels, ALC_STEREO_SOURCES, maxchannels, 0};
    s.context = alcCreateContext(s.device, attributes);
    if (!s.context || !alcMakeContextCurrent(s.context))
    {
        Fsound::ReleaseOutput(s);
        FSOUND_SetLastError(FMOD_ERR_INIT);
        return FALSE;
    }
    alGetError();
    s.channels.assign(size_t(maxchannels), Fsound::Channel());
    for (Fsound::Channel& channel : s.channels)
        alGenSources(1, &channel.source);
    if (alGetError() != AL_NO_ERROR)
    {
        Fsound::ReleaseOutput(s);
        FSOUND_SetLastError(FMOD_ERR_INIT);
        return FALSE;
    }
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    alSpeedOfSound(343.3f * s.distanceFactor);
    s.currentListener = 0;
    s.numListeners = 1;
    for (Fsound::Listener& l : s.listeners)
        l = Fsound::Listener();
    Fsound::ApplyListener();
    s.initialised = true;
    return TRUE;
}

void FSOUND_Close()
{
    Fsound::System& s = TheSystem();
    if (!s.initialised)
        return;
    // What the caller did not free goes with the system.
    while (!s.streams.empty())
        Fsound::FreeStream(*s.streams.begin());
    while (!s.samples.empty())
        Fsound::FreeSample(*s.samples.begin());
    Fsound::ReleaseOutput(s);
    s.initialised = false;
}

void FSOUND_SetSFXMasterVolume(int volume)
{
    Fsound::System& s = TheSystem();
    s.sfxMaster = volume < 0 ? 0 : volume > 255 ? 255 : volume;
    for (Fsound::Channel& channel : s.channels)
        Fsound::ApplyGain(channel);
}

BOOL FSOUND_3D_SetDistanceFactor(float scale)
{
    Fsound::System& s = TheSystem();
    if (!(scale > 0))
    {
        FSOUND_SetLastError(FMOD_ERR_INVALID_PARAM);
        return FALSE;
    }
    s.distanceFactor = scale;
    if (s.initialised)
        alSpeedOfSound(343.3f * scale);
    return TRUE;
}

void FSOUND_3D_Listener_SetCurrent(int current, int numListeners)
{
    Fsound::System& s = TheSystem();
    if (numListeners < 1 || numListeners > 2 || current < 0 || current >= numListeners)
    {
        FSOUND_SetLastError(FMOD_ERR_INVALID_PARAM);
        return;
    }
    s.currentListener = current;
    s.numListeners = numListeners;
}

void FSOUND_3D_Listener_SetAttributes(const float* position, const float* velocity, float fx, float fy, float fz,
                                      float tx, float ty, float tz)
{
    Fsound::System& s = TheSystem();
    Fsound::Listener& l = s.listeners[s.currentListener];
    for (int i = 0; i < 3; ++i)
    {
        if (position)
            l.position[i] = position[i];
        if (velocity)
            l.velocity[i] = velocity[i];
    }
    const float forward[3] = {fx, fy, fz}, up[3] = {tx, ty, tz};
    for (int i = 0; i < 3; ++i)
    {
        l.forward[i] = forward[i];
        l.up[i] = up[i];
    }
    if (s.initialised && s.currentListener == 0)
        Fsound::ApplyListener();
}

void FSOUND_Update()
{
    Fsound::System& s = TheSystem();
    if (!s.initialised)
        return;
    for (FSOUND_STREAM* stream : s.streams)
        if (stream->channel)
            Fsound::StreamRefill(stream);
}

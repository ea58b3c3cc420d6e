// The one sound system: the OpenAL device and context, the channels' sources, the master volume,
// the distance factor, the listeners and the per-frame update.
#include "FmodInternal.h"

#include "platform/win32_system.h"

#include <AL/alext.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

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

        // A machine without an audio device still runs the game: where no output was asked for
        // by name (ALSOFT_DRIVERS) and the default one cannot be opened, the sound goes to
        // OpenAL's loopback device, which FSOUND_Update mixes in step with the clock and nobody
        // hears. An output asked for by name that cannot be opened stays a failure.
        ALCdevice* OpenSilentOutput()
        {
            const char* drivers = std::getenv("ALSOFT_DRIVERS");
            if ((drivers && *drivers) || !alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback"))
                return nullptr;
            auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
            return open ? open(nullptr) : nullptr;
        }

        double Seconds()
        {
            return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
        }

        // The library stands for this backend: present while OpenAL can open an output.
        bool Present()
        {
            ALCdevice* device = alcOpenDevice(nullptr);
            if (!device)
                device = OpenSilentOutput();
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
    s.silent = false;
    if (!s.device)
    {
        s.device = Fsound::OpenSilentOutput();
        s.silent = s.device != nullptr;
    }
    if (!s.device)
    {
        FSOUND_SetLastError(FMOD_ERR_INIT);
        return FALSE;
    }
    // The loopback device mixes to the format it is given.
    const ALCint attributes[] = {ALC_FREQUENCY, mixrate, ALC_MONO_SOURCES, maxchannels, ALC_STEREO_SOURCES, maxchannels,
                                 s.silent ? ALC_FORMAT_CHANNELS_SOFT : 0, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT, 0};
    s.context = alcCreateContext(s.device, attributes);
    s.mixrate = mixrate;
    s.mixedUpTo = Fsound::Seconds();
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
    if (s.silent)
    {
        // Mix what has played since the last update (a quarter of a second at most), so sounds
        // end and streams move on as they would on a real output.
        static auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(s.device, "alcRenderSamplesSOFT"));
        const double now = Fsound::Seconds();
        const int frames = int(std::min(now - s.mixedUpTo, 0.25) * s.mixrate);
        if (render && frames > 0)
        {
            static std::vector<int16_t> scratch;
            scratch.resize(size_t(frames) * 2);
            render(s.device, scratch.data(), frames);
            s.mixedUpTo = now;
        }
    }
    for (FSOUND_STREAM* stream : s.streams)
        if (stream->channel)
            Fsound::StreamRefill(stream);
}

// The engine's sound: samples and streams loaded by name and handed out as numbers, 3D sounds that
// follow a model or sit at a point and fall silent where the level cannot hear them, the music
// with its fades and cross-fade, and the level-change passes. Every file is read through the
// engine's file system.
#pragma once

#include "Singleton.h"
#include "platform/String.h"
#include "platform/d3dx9math.h"
#include "platform/fmod.h"
#include "platform/win32_types.h"

#include <vector>

namespace Vandrel
{
    struct IModel;
    class BspLevel;
    class File;

    class Sound : public Singleton<Sound>
    {
    public:
        // The record states.
        enum { IN_USE = 0, KEPT = 1, MARKED = 2 };
        // The volume kinds of SetVolume and GetVolume.
        enum { VOLUME_EFFECTS = 0, VOLUME_MUSIC = 1, VOLUME_MUSIC_NOW = 3, VOLUME_OTHER = 2 };

        struct SampleRecord
        {
            String name;                      // as asked for; empty when the record is free
            int channel = -1;                 // of its newest playing
            FSOUND_SAMPLE* sample = nullptr;
            int state = IN_USE;
            IModel* model = nullptr;          // followed while set
            D3DXVECTOR3 fixedPoint{0, 0, 0};
            D3DXVECTOR3 lastPosition{0, 0, 0};   // world axes, for the velocity
            bool is2D = false;
        };

        struct StreamRecord
        {
            String name;
            int channel = -1;
            bool isMusic = false;
            FSOUND_STREAM* stream = nullptr;
            int state = IN_USE;
        };

        // volumes: {effects, music}, 0 to 255. The device number is not used.
        Sound(HWND window, unsigned device, const int* volumes);
        ~Sound();

        int LoadSample(String name, bool keep, bool is2D);
        void PlaySound(int sample, int volume, IModel* model);
        void PlaySoundAt(int sample, int volume, float x, float y, float z);
        int LoadStream(String name, bool isMusic, bool keep);
        void PlayStream(int stream);
        void PauseStream(bool music);
        void ResumeStream(bool music);
        void SetVolume(float volume, int kind);
        int GetVolume(int kind) const;
        void SetFadeTime(float seconds);
        // Listener vectors in world axes (z up).
        void Update(float dt, const D3DXVECTOR3* position, const D3DXVECTOR3* velocity, const D3DXVECTOR3* forward,
                    const D3DXVECTOR3* up);
        // The start of a level change: every record not kept is marked, and every loop played at a
        // point ends (such loops belong to the level being left; the next one starts its own).
        void MarkUnused();
        void PurgeUnused();
        void DetachModel(IModel* model);

        // The level whose hearing sets decide which 3D sounds are heard; null hears everything.
        void SetHearingLevel(const BspLevel* level) { m_level = level; }

        static const std::vector<SampleRecord>& GetSamples() { return s_samples; }
        static const std::vector<StreamRecord>& GetStreams() { return s_streams; }
        int GetMusicChannel() const { return m_musicChannel; }
        int GetOtherChannel() const { return m_otherChannel; }
        float GetMusicCurrent() const { return m_musicCurrent; }
        bool IsCrossFadePending() const { return m_crossFadePending; }

        // The file callbacks: a handle is the index in s_files + 1.
        static unsigned OpenCallback(const char* name);
        static void CloseCallback(unsigned handle);
        static int ReadCallback(void* buffer, int size, unsigned handle);
        static int SeekCallback(unsigned handle, int position, signed char mode);
        static int TellCallback(unsigned handle);

    private:
        void ApplyStepRule();
        void FadeStep();
        SampleRecord* FindSample(int sample);
        StreamRecord* FindStream(int stream);
        bool IsAudible(const D3DXVECTOR3& listener, const D3DXVECTOR3& position) const;

        static std::vector<SampleRecord> s_samples;
        static std::vector<StreamRecord> s_streams;
        static std::vector<File*> s_files;

        float m_fadeTime;
        float m_fadeClock;
        float m_fadeStep;
        bool m_crossFadePending;
        int m_pendingMusic;
        int m_musicTarget;
        FSOUND_STREAM* m_musicStream;
        int m_musicChannel;
        int m_otherChannel;
        int m_sfxVolume;
        int m_musicVolume;
        float m_musicCurrent;
        int m_otherVolume;
        const BspLevel* m_level = nullptr;
        // The channels of the loops PlaySoundAt started since the last level change.
        std::vector<int> m_pointLoops;
    };

    // The engine's sound system, made by the engine after the file system and the main window.
    extern Sound* g_Sound;
}

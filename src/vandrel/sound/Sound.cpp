/*
 * Loads samples and streams into two static tables and hands out their indices, which the play
 * calls take back. Freed records are emptied in place, never erased, so the other indices stay
 * good. A level change runs in three steps: MarkUnused marks what is not kept, the loads of the
 * new level put the records they name back in use, and PurgeUnused frees what is still marked.
 * Music has a current volume that moves towards a target in steps, and a new piece waits while
 * another is playing.
 */
#include "sound/Sound.h"

#include "core/Check.h"
#include "filesystem/FileSystem.h"

#include "platform/win32_system.h"

#include <cmath>
#include <iostream>

namespace Vandrel
{
    Sound* g_Sound = nullptr;

    std::vector<Sound::SampleRecord> Sound::s_samples;
    std::vector<Sound::StreamRecord> Sound::s_streams;

    namespace
    {
        const char* const DEFAULT_SOUND = "Sounds/chimes.wav";
        const char* const DEFAULT_MUSIC = "Music/metal madness mix.mp3";
        constexpr float DISTANCE_FACTOR = 30.0f;
        constexpr float MIN_DISTANCE = 72.0f;
        constexpr float MAX_DISTANCE = 10000.0f;
        // When FMOD runs out of channels it takes those of lower priority first, so streams near
        // the top value hold on to theirs.
        constexpr int MUSIC_PRIORITY = 254;
        constexpr int OTHER_PRIORITY = 255;

        // The record of this exact name, else the first free one, else a new one at the end.
        template <typename Record, typename IsFree>
        int TakeRecord(std::vector<Record>& records, const String& name, bool keep, IsFree isFree, bool* found)
        {
            const int state = keep ? Sound::KEPT : Sound::IN_USE;
            for (size_t i = 0; i < records.size(); ++i)
                if (!records[i].name.IsEmpty() && records[i].name == name)
                {
                    // A marked record that is asked for again leaves the marked state here, which
                    // is what saves it from PurgeUnused. The latest request also decides whether
                    // it is kept.
                    records[i].state = state;
                    *found = true;
                    return int(i);
                }
            *found = false;
            size_t index = 0;
            while (index < records.size() && !isFree(records[index]))
                ++index;
            if (index == records.size())
                records.emplace_back();
            // The record carries the name asked for even when the default file is loaded in its
            // place, so a repeated request for a missing file finds this record and does not
            // search or warn again.
            records[index].name = name;
            records[index].state = state;
            return int(index);
        }

        // The name when the file system has it, else the default with a warning.
        String FileOrDefault(const String& name, const char* fallback, const char* warning)
        {
            if (g_FileSystem->FindFile(name) != -1)
                return name;
            std::cerr << name << warning << std::endl;
            return fallback;
        }
    }

    Sound::Sound(HWND window, unsigned device, const int* volumes)
        : m_fadeTime(0.0f), m_fadeClock(0.0f), m_fadeStep(0.0f), m_crossFadePending(false), m_pendingMusic(0),
          m_musicTarget(0), m_musicStream(nullptr), m_musicChannel(-1), m_otherChannel(-1), m_sfxVolume(volumes[0]),
          m_musicVolume(volumes[1]), m_musicCurrent(0.0f), m_otherVolume(255)
    {
        static_cast<void>(device);
        // The library is loaded here just to report its absence in plain words; FreeLibrary gives
        // back only this one reference.
        HMODULE lib = LoadLibraryA("fmod.dll");
        VCHECK(lib) << "Failed to load FMOD.\nIs fmod.dll present in the game directory?";
        FreeLibrary(lib);

        ApplyStepRule();
        // FMOD wants the window before FSOUND_Init, and the callbacks have to be in place before
        // the first file is opened.
        VCHECK_FMOD(FSOUND_SetHWND(window));
        FSOUND_File_SetCallbacks(OpenCallback, CloseCallback, ReadCallback, SeekCallback, TellCallback);
        VCHECK_FMOD(FSOUND_Init(44100, 32, 0));
        FSOUND_SetSFXMasterVolume(m_sfxVolume);
        // The factor tells FMOD how many world units make a metre.
        FSOUND_3D_SetDistanceFactor(DISTANCE_FACTOR);
    }

    Sound::~Sound()
    {
        for (SampleRecord& record : s_samples)
            if (record.sample)
                FSOUND_Sample_Free(record.sample);
        for (StreamRecord& record : s_streams)
            if (record.stream)
            {
                // A failure has been reported on the error stream; the rest still goes.
                try
                {
                    // An exception that left the destructor would end the program, so it is caught
                    // for each stream.
                    VCHECK_FMOD(FSOUND_Stream_Close(record.stream));
                }
                catch (const std::exception&)
                {
                }
            }
        // The tables are static and outlive this object; left filled, they would offer freed
        // pointers to the next one.
        s_samples.clear();
        s_streams.clear();
        FSOUND_Close();
    }

    // Sets the size of one fade step, without a sign, from the gap between the music volume and
    // the current one. A gap of 200 with a fade time of 2 gives 200 / 2 * 0.05 = 5, so 40 steps
    // close it. A fade time of zero skips the division and leaves the whole gap as a single step.
    void Sound::ApplyStepRule()
    {
        m_fadeStep = std::fabs(float(m_musicVolume) - m_musicCurrent);
        if (m_fadeTime != 0.0f)
            m_fadeStep = m_fadeStep / m_fadeTime * 0.05f;
    }

    // Gives null for an index out of range or a record already freed, which turns the play calls
    // into no-ops. The pointer holds only until a load makes the table grow.
    Sound::SampleRecord* Sound::FindSample(int sample)
    {
        if (sample < 0 || sample >= int(s_samples.size()) || !s_samples[size_t(sample)].sample)
            return nullptr;
        return &s_samples[size_t(sample)];
    }

    Sound::StreamRecord* Sound::FindStream(int stream)
    {
        if (stream < 0 || stream >= int(s_streams.size()) || !s_streams[size_t(stream)].stream)
            return nullptr;
        return &s_streams[size_t(stream)];
    }

    int Sound::LoadSample(String name, bool keep, bool is2D)
    {
        bool found = false;
        const int index = TakeRecord(s_samples, name, keep, [](const SampleRecord& r) { return !r.sample; }, &found);
        // A sample already loaded is returned as it is, so the is2D of its first load stands.
        if (found)
            return index;
        const String file = FileOrDefault(name, DEFAULT_SOUND, " sound file not found.");
        // The reference is taken after TakeRecord, which may have moved the records by growing the
        // table.
        SampleRecord& record = s_samples[size_t(index)];
        record.channel = -1;
        record.model = nullptr;
        // A sound placed in space is a single source, so 3D samples are mixed down to mono.
        record.sample = FSOUND_Sample_Load(FSOUND_UNMANAGED, file, is2D ? FSOUND_HW2D : FSOUND_HW3D | FSOUND_FORCEMONO, 0, 0);
        // The name is cleared before the check can throw; otherwise the next request would match
        // it and get a record without a sample.
        if (!record.sample)
            record.name = "";
        VCHECK_FMOD(record.sample != nullptr) << file;
        record.is2D = is2D;
        VCHECK_FMOD(FSOUND_Sample_SetMode(record.sample, FSOUND_LOOP_OFF));
        VCHECK_FMOD(FSOUND_Sample_SetMinMaxDistance(record.sample, MIN_DISTANCE, MAX_DISTANCE));
        return index;
    }

    void Sound::PlaySound(int sample, int volume, IModel* model)
    {
        static_cast<void>(volume);
        SampleRecord* record = FindSample(sample);
        if (!record)
            return;
        // The record remembers only its newest channel. An earlier playing of the same sample runs
        // on to its end untracked.
        record->channel = FSOUND_PlaySound(FSOUND_FREE, record->sample);
        if (record->channel == -1)
            std::cerr << "FSOUND_PlaySound failed: " << FMOD_ErrorString(FSOUND_GetError()) << std::endl;
        else
            record->model = model;
    }

    void Sound::PlaySoundAt(int sample, int volume, float x, float y, float z)
    {
        static_cast<void>(volume);
        SampleRecord* record = FindSample(sample);
        if (!record)
            return;
        // Starting paused lets the loop mode and the point be set before anything is heard. The
        // sample itself is loaded as not looping, so looping is a matter of this channel alone.
        record->channel = FSOUND_PlaySoundEx(FSOUND_FREE, record->sample, nullptr, TRUE);
        if (record->channel == -1)
        {
            std::cerr << "FSOUND_PlaySound failed: " << FMOD_ErrorString(FSOUND_GetError()) << std::endl;
            return;
        }
        FSOUND_SetLoopMode(record->channel, FSOUND_LOOP_NORMAL);
        record->model = nullptr;
        record->fixedPoint = D3DXVECTOR3(x, y, z);
        FSOUND_SetPaused(record->channel, FALSE);
        // These loops never end by themselves and the record may lose their channel to a newer
        // playing, so MarkUnused needs this list to stop them.
        m_pointLoops.push_back(record->channel);
    }

    int Sound::LoadStream(String name, bool isMusic, bool keep)
    {
        bool found = false;
        const int index = TakeRecord(s_streams, name, keep, [](const StreamRecord& r) { return !r.stream; }, &found);
        if (found)
            return index;
        const String file = FileOrDefault(name, DEFAULT_MUSIC, " music file not found.");
        StreamRecord& record = s_streams[size_t(index)];
        record.channel = -1;
        // Only a new record takes isMusic; a stream found by name keeps the kind it was first
        // loaded with.
        record.isMusic = isMusic;
        record.stream = FSOUND_Stream_OpenFile(file, FSOUND_NORMAL | FSOUND_MPEGACCURATE, 0);
        // As with samples, a failed load must not leave a name that later requests would match.
        if (!record.stream)
            record.name = "";
        VCHECK_FMOD(record.stream != nullptr) << file;
        VCHECK_FMOD(FSOUND_Stream_SetMode(record.stream, isMusic ? FSOUND_LOOP_NORMAL : FSOUND_LOOP_OFF));
        return index;
    }

    void Sound::PlayStream(int stream)
    {
        StreamRecord* record = FindStream(stream);
        if (!record)
            return;
        // Music does not cut off other music: the request is noted and the step is set for a
        // fade-out. With a current volume of 90 and a fade time of 3 the step is 1.5. A further
        // request replaces the waiting one.
        if (record->isMusic && FSOUND_IsPlaying(m_musicChannel))
        {
            m_crossFadePending = true;
            m_pendingMusic = stream;
            // The current music fades out from where it plays now.
            m_fadeStep = m_fadeTime != 0.0f ? m_musicCurrent / m_fadeTime * 0.05f : m_musicCurrent;
            return;
        }
        const int channel = FSOUND_Stream_Play(FSOUND_FREE, record->stream);
        if (record->isMusic)
        {
            // New music starts silent with the full volume as its target, so it has to be faded
            // in. The absolute volume is not scaled by the effects master volume.
            m_musicTarget = m_musicVolume;
            m_musicCurrent = 0.0f;
            m_musicStream = record->stream;
            VCHECK_FMOD(FSOUND_SetPriority(channel, MUSIC_PRIORITY));
            FSOUND_SetVolumeAbsolute(channel, 0);
            m_musicChannel = channel;
        }
        else
        {
            VCHECK_FMOD(FSOUND_SetPriority(channel, OTHER_PRIORITY));
            FSOUND_SetVolumeAbsolute(channel, m_otherVolume);
            m_otherChannel = channel;
        }
        record->channel = channel;
    }

    void Sound::PauseStream(bool music)
    {
        VCHECK_FMOD(FSOUND_SetPaused(music ? m_musicChannel : m_otherChannel, TRUE));
    }

    void Sound::ResumeStream(bool music)
    {
        VCHECK_FMOD(FSOUND_SetPaused(music ? m_musicChannel : m_otherChannel, FALSE));
    }

    void Sound::SetVolume(float volume, int kind)
    {
        switch (kind)
        {
        case VOLUME_EFFECTS:
            m_sfxVolume = int(volume);
            FSOUND_SetSFXMasterVolume(m_sfxVolume);
            break;
        case VOLUME_MUSIC:
            // Only the target and the step change here, and the channel follows as the fade
            // proceeds. VOLUME_MUSIC_NOW does the reverse: it sets the channel at once and leaves
            // the target alone.
            m_musicVolume = int(volume);
            m_musicTarget = int(volume);
            ApplyStepRule();
            break;
        case VOLUME_MUSIC_NOW:
            m_musicCurrent = volume;
            FSOUND_SetVolumeAbsolute(m_musicChannel, int(volume));
            break;
        default:
            m_otherVolume = int(volume);
            FSOUND_SetVolumeAbsolute(m_otherChannel, m_otherVolume);
            break;
        }
    }

    int Sound::GetVolume(int kind) const
    {
        return kind == VOLUME_MUSIC ? m_musicVolume : m_sfxVolume;
    }

    void Sound::SetFadeTime(float seconds)
    {
        // A fade under way keeps its step; the new time counts from the next time a step is worked
        // out.
        m_fadeTime = seconds;
    }

    void Sound::MarkUnused()
    {
        // A handle names only the playing it was given for, so a channel taken since is left alone.
        for (int channel : m_pointLoops)
            if (FSOUND_IsPlaying(channel))
                FSOUND_StopSound(channel);
        m_pointLoops.clear();
        // Marking stops and frees no stream, so music that the next level asks for again plays on
        // through the change.
        for (StreamRecord& record : s_streams)
            if (record.state != KEPT)
                record.state = MARKED;
        for (SampleRecord& record : s_samples)
            if (record.state != KEPT)
                record.state = MARKED;
    }

    // Must run after the new level has made its loads, since anything still marked by then is
    // closed. Kept records are never marked and so survive.
    void Sound::PurgeUnused()
    {
        m_otherChannel = -1;
        for (size_t i = 0; i < s_streams.size(); ++i)
        {
            StreamRecord& record = s_streams[i];
            // A freed record stays marked, so the null test is what stops it from being closed
            // twice.
            if (record.state != MARKED || !record.stream)
                continue;
            if (FSOUND_IsPlaying(record.channel))
                FSOUND_StopSound(record.channel);
            VCHECK_FMOD(FSOUND_Stream_Close(record.stream));
            // No later fade may reach the closed stream.
            if (record.stream == m_musicStream)
            {
                m_musicStream = nullptr;
                m_musicChannel = -1;
                m_musicCurrent = 0.0f;
            }
            // A waiting piece that is itself purged must not be started later from an emptied
            // record.
            if (m_crossFadePending && m_pendingMusic == int(i))
                m_crossFadePending = false;
            record.stream = nullptr;
            record.channel = -1;
            record.name = "";
        }
        for (SampleRecord& record : s_samples)
        {
            if (record.state != MARKED || !record.sample)
                continue;
            if (FSOUND_IsPlaying(record.channel))
                FSOUND_StopSound(record.channel);
            FSOUND_Sample_Free(record.sample);
            record.sample = nullptr;
            record.model = nullptr;
            record.channel = -1;
            record.name = "";
        }
        // Music that waited for a purged one to fade out starts now.
        if (m_crossFadePending && m_musicChannel == -1)
        {
            // With the music channel at -1, PlayStream finds nothing playing and starts the piece
            // instead of queueing it again.
            m_crossFadePending = false;
            PlayStream(m_pendingMusic);
            // The step still belongs to the old fade-out. It is worked out anew after PlayStream
            // has set the current volume to 0, so that it spans the whole rise.
            ApplyStepRule();
        }
    }

    // The records hold plain pointers, so this has to be called before a model is destroyed. The
    // channel is left untouched and the sound plays on.
    void Sound::DetachModel(IModel* model)
    {
        for (SampleRecord& record : s_samples)
            if (record.model == model)
                record.model = nullptr;
    }
}

// Inside the sound library: the one system, its channels over OpenAL sources, the file access
// through the installed callbacks, and the decoders behind one interface.
#pragma once

#include "platform/fmod.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

void FSOUND_SetLastError(int code);

namespace Fsound
{
    // One open file, read through the callbacks that were installed when it was opened.
    class FileReader
    {
    public:
        // Null when the name cannot be opened.
        static std::unique_ptr<FileReader> Open(const char* name);
        ~FileReader();
        FileReader(const FileReader&) = delete;
        FileReader& operator=(const FileReader&) = delete;

        size_t Read(void* buffer, size_t size);
        void Seek(long offset, int origin);
        long Tell();
        long Size();

    private:
        FileReader(unsigned handle, FSOUND_CLOSECALLBACK close, FSOUND_READCALLBACK read, FSOUND_SEEKCALLBACK seek,
                   FSOUND_TELLCALLBACK tell);
        unsigned m_handle;
        FSOUND_CLOSECALLBACK m_close;
        FSOUND_READCALLBACK m_read;
        FSOUND_SEEKCALLBACK m_seek;
        FSOUND_TELLCALLBACK m_tell;
    };

    // Interleaved signed 16-bit frames from a file, decoded as they are read.
    class Decoder
    {
    public:
        virtual ~Decoder() = default;
        int GetChannels() const { return m_channels; }
        int GetRate() const { return m_rate; }
        // Up to 'frames' frames; 0 at the end.
        virtual size_t Read(int16_t* out, size_t frames) = 0;
        virtual bool Rewind() = 0;

    protected:
        int m_channels = 0;
        int m_rate = 0;
    };

    // WAV (and the other containers libsndfile reads) by content, else MP3; null when neither
    // can read the file.
    std::unique_ptr<Decoder> OpenDecoder(std::unique_ptr<FileReader> file);
    // The same for a name, opened through the installed callbacks once the system runs.
    std::unique_ptr<Decoder> OpenDecoder(const char* name);
    std::unique_ptr<Decoder> OpenSndfileDecoder(std::unique_ptr<FileReader>& file);
    std::unique_ptr<Decoder> OpenMpg123Decoder(std::unique_ptr<FileReader>& file);

    struct Stream;

    struct Channel
    {
        ALuint source = 0;
        unsigned serial = 0;          // counts the sounds the channel was taken for
        bool inUse = false;           // taken and not stopped
        bool paused = false;
        FSOUND_SAMPLE* sample = nullptr;
        FSOUND_STREAM* stream = nullptr;
        int volume = 255;
        bool absolute = false;
        int priority = 128;
        bool is3D = false;
    };

    struct Listener
    {
        float position[3] = {0, 0, 0};
        float velocity[3] = {0, 0, 0};
        float forward[3] = {0, 0, 1};
        float up[3] = {0, 1, 0};
    };

    struct System
    {
        bool initialised = false;
        ALCdevice* device = nullptr;
        ALCcontext* context = nullptr;
        // Set while the output is the silent one: mixed by FSOUND_Update, heard by nobody.
        bool silent = false;
        int mixrate = 44100;
        double mixedUpTo = 0.0;
        std::vector<Channel> channels;
        int sfxMaster = 255;
        float distanceFactor = 1.0f;
        int currentListener = 0;
        int numListeners = 1;
        Listener listeners[2];
        std::set<FSOUND_SAMPLE*> samples;
        std::set<FSOUND_STREAM*> streams;
        FSOUND_OPENCALLBACK open = nullptr;
        FSOUND_CLOSECALLBACK close = nullptr;
        FSOUND_READCALLBACK read = nullptr;
        FSOUND_SEEKCALLBACK seek = nullptr;
        FSOUND_TELLCALLBACK tell = nullptr;
    };

    System& TheSystem();

    // The channel a handle names while the handle is current; null otherwise (the error is set).
    Channel* FindChannel(int handle);
    int HandleOf(const Channel& channel);
    // Takes a channel for a new sound: the given index, or for FSOUND_FREE the first idle one, else
    // the playing one of the lowest priority below 'priority'. Null when none (the error is set).
    Channel* TakeChannel(int index, int priority);
    // Stops the channel's sound; the handle stays current.
    void StopChannel(Channel& channel);
    bool ChannelIsPlaying(Channel& channel);
    void ApplyGain(Channel& channel);
    void ApplyListener();

    // Left-handed (the library's) to right-handed (OpenAL's) axes and back.
    inline void ToOpenAL(const float* in, float* out) { out[0] = in[0]; out[1] = in[1]; out[2] = -in[2]; }

    // Streams.
    void StreamRefill(FSOUND_STREAM* stream);
    bool StreamIsPlaying(FSOUND_STREAM* stream);
    void StreamDetach(FSOUND_STREAM* stream);
    void FreeStream(FSOUND_STREAM* stream);
    void FreeSample(FSOUND_SAMPLE* sample);
}

struct FSOUND_SAMPLE
{
    ALuint buffer = 0;
    unsigned mode = 0;
    bool loop = false;
    float minDistance = 1.0f;
    float maxDistance = 1000000000.0f;
    int defaultPriority = 128;
    int channels = 0;
    int rate = 0;
    size_t frames = 0;
};

struct FSOUND_STREAM
{
    static constexpr int BUFFERS = 16;   // about 1.5 s at 44.1 kHz
    static constexpr size_t CHUNK_FRAMES = 4096;
    std::unique_ptr<Fsound::Decoder> decoder;
    unsigned mode = 0;
    bool loop = false;
    ALuint buffers[BUFFERS] = {};
    std::vector<int16_t> scratch;
    Fsound::Channel* channel = nullptr;   // while it plays
    bool ended = false;                   // the decoder gave everything (a stream that plays once)
    long long framesDecoded = 0;
    int loops = 0;
};

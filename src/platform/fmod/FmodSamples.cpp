// Samples: a file decoded whole into one OpenAL buffer at load.
#include "FmodInternal.h"

namespace Fsound
{
    void FreeSample(FSOUND_SAMPLE* sample)
    {
        System& s = TheSystem();
        // OpenAL keeps a buffer while a source holds it.
        for (Channel& channel : s.channels)
            if (channel.sample == sample)
                StopChannel(channel);
        alDeleteBuffers(1, &sample->buffer);
        // FSOUND_Close frees the first sample of this set until the set is empty, so the erase is
        // what lets that loop finish.
        s.samples.erase(sample);
        delete sample;
    }
}

FSOUND_SAMPLE* FSOUND_Sample_Load(int index, const char* name, unsigned int mode, int offset, int length)
{
    // Every sample is the caller's to free, whatever the index; offset and length are not used.
    static_cast<void>(index);
    static_cast<void>(offset);
    static_cast<void>(length);
    std::unique_ptr<Fsound::Decoder> decoder = Fsound::OpenDecoder(name);
    if (!decoder)
        return nullptr;
    Fsound::System& s = Fsound::TheSystem();

    const int channels = decoder->GetChannels();
    std::vector<int16_t> pcm;
    // Read counts frames while the vectors count single values, hence the factor: 4096 stereo
    // frames need 8192 values.
    std::vector<int16_t> chunk(4096 * size_t(channels));
    for (;;)
    {
        const size_t got = decoder->Read(chunk.data(), 4096);
        if (got == 0)
            break;
        pcm.insert(pcm.end(), chunk.begin(), chunk.begin() + std::ptrdiff_t(got * size_t(channels)));
    }
    // Mono when asked for, or when the file has more channels than two.
    int outChannels = channels;
    // Averages each frame in place. The result for frame f goes to index f, which is not past the
    // values it came from, so no unread frame is overwritten. Stereo frames (100, 300) and (-50,
    // -150) become 200 and -100.
    if (channels > 2 || (channels == 2 && (mode & FSOUND_FORCEMONO)))
    {
        const size_t frames = pcm.size() / size_t(channels);
        for (size_t f = 0; f < frames; ++f)
        {
            // The sum needs more than 16 bits: 30000 + 30000 is 60000, which fits again after the
            // division.
            int sum = 0;
            for (int c = 0; c < channels; ++c)
                sum += pcm[f * size_t(channels) + size_t(c)];
            pcm[f] = int16_t(sum / channels);
        }
        pcm.resize(frames);
        outChannels = 1;
    }
    if (pcm.empty())
    {
        FSOUND_SetLastError(FMOD_ERR_FILE_BAD);
        return nullptr;
    }

    auto* sample = new FSOUND_SAMPLE;
    // Clears any error left by earlier OpenAL calls, so that the check below speaks for the
    // buffer's creation and upload.
    alGetError();
    alGenBuffers(1, &sample->buffer);
    alBufferData(sample->buffer, outChannels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, pcm.data(),
                 ALsizei(pcm.size() * sizeof(int16_t)), decoder->GetRate());
    if (alGetError() != AL_NO_ERROR)
    {
        alDeleteBuffers(1, &sample->buffer);
        delete sample;
        FSOUND_SetLastError(FMOD_ERR_MEMORY);
        return nullptr;
    }
    sample->mode = mode;
    sample->loop = (mode & FSOUND_LOOP_NORMAL) != 0;
    sample->channels = outChannels;
    sample->rate = decoder->GetRate();
    // Counted after the mix to mono, so 88200 stereo values and 44100 mono values both give 44100
    // frames.
    sample->frames = pcm.size() / size_t(outChannels);
    s.samples.insert(sample);
    return sample;
}

void FSOUND_Sample_Free(FSOUND_SAMPLE* sample)
{
    // The pointer is looked up before it is used, so null or a sample already freed by
    // FSOUND_Close is ignored.
    if (sample && Fsound::TheSystem().samples.count(sample))
        Fsound::FreeSample(sample);
}

BOOL FSOUND_Sample_SetMode(FSOUND_SAMPLE* sample, unsigned int mode)
{
    if (!sample)
    {
        FSOUND_SetLastError(FMOD_ERR_INVALID_PARAM);
        return FALSE;
    }
    // Normal looping wins when both flags are given; with neither, the setting stays as it was.
    if (mode & FSOUND_LOOP_NORMAL)
        sample->loop = true;
    else if (mode & FSOUND_LOOP_OFF)
        sample->loop = false;
    return TRUE;
}

BOOL FSOUND_Sample_SetMinMaxDistance(FSOUND_SAMPLE* sample, float min, float max)
{
    // Written as negated comparisons so that NaN is refused too. Equal distances are accepted.
    if (!sample || !(min > 0) || !(max >= min))
    {
        FSOUND_SetLastError(FMOD_ERR_INVALID_PARAM);
        return FALSE;
    }
    sample->minDistance = min;
    sample->maxDistance = max;
    return TRUE;
}

// Streams: a file decoded a chunk at a time into a ring of OpenAL buffers queued on the channel's
// source while it plays; FSOUND_Update refills the buffers that have played.
#include "FmodInternal.h"

namespace Fsound
{
    namespace
    {
        // Decodes the next chunk into the buffer; false when the stream has nothing more.
        bool FillBuffer(FSOUND_STREAM* stream, ALuint buffer)
        {
            Decoder& decoder = *stream->decoder;
            const size_t channels = size_t(decoder.GetChannels());
            stream->scratch.resize(FSOUND_STREAM::CHUNK_FRAMES * channels);
            size_t got = 0;
            // A looping stream at its end rewinds and reads once more. The limit of two attempts
            // keeps a file that yields no frames from looping here forever; it ends the stream
            // instead.
            for (int attempt = 0; attempt < 2 && got == 0; ++attempt)
            {
                got = decoder.Read(stream->scratch.data(), FSOUND_STREAM::CHUNK_FRAMES);
                if (got == 0 && stream->loop && attempt == 0 && decoder.Rewind())
                    ++stream->loops;
                else if (got == 0)
                    break;
            }
            if (got == 0)
            {
                stream->ended = true;
                return false;
            }
            // The last chunk may be short, and just the frames received are uploaded. A file of
            // 10000 frames played once gives 4096, 4096 and 1808, and the next call marks the end.
            stream->framesDecoded += static_cast<long long>(got);
            alBufferData(buffer, channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, stream->scratch.data(),
                         ALsizei(got * channels * sizeof(int16_t)), decoder.GetRate());
            return true;
        }
    }

    void StreamRefill(FSOUND_STREAM* stream)
    {
        Channel* channel = stream->channel;
        const ALuint source = channel->source;
        ALint processed = 0;
        alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
        // Takes back the played buffers, oldest first, and queues each again behind the rest once
        // refilled. After the end they stay off the queue, so the source plays out what remains
        // and stops; the stream still owns them through its buffers array.
        while (processed-- > 0)
        {
            ALuint buffer = 0;
            alSourceUnqueueBuffers(source, 1, &buffer);
            if (!stream->ended && FillBuffer(stream, buffer))
                alSourceQueueBuffers(source, 1, &buffer);
        }
        // A source that ran dry before the refill starts again.
        ALint state = AL_STOPPED, queued = 0;
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
        // An empty queue means the stream has finished, and a paused channel must stay silent, so
        // neither is restarted.
        if (state == AL_STOPPED && queued > 0 && !channel->paused)
            alSourcePlay(source);
    }

    bool StreamIsPlaying(FSOUND_STREAM* stream)
    {
        Channel* channel = stream->channel;
        if (!channel)
            return false;
        // Until the decoder is exhausted the stream counts as playing, even if the source has run
        // dry and waits for a refill. After that the source's state decides, since queued buffers
        // are still to be heard.
        if (!stream->ended || channel->paused)
            return true;
        ALint state = AL_STOPPED;
        alGetSourcei(channel->source, AL_SOURCE_STATE, &state);
        return state == AL_PLAYING || state == AL_PAUSED;
    }

    void StreamDetach(FSOUND_STREAM* stream)
    {
        Channel* channel = stream->channel;
        if (!channel)
            return;
        // OpenAL refuses to change the buffer of a playing or paused source, so the source is
        // rewound first. Setting buffer 0 then releases the whole queue.
        alSourceRewind(channel->source);
        alSourcei(channel->source, AL_BUFFER, 0);
        stream->channel = nullptr;
        channel->stream = nullptr;
        channel->inUse = false;
    }

    void FreeStream(FSOUND_STREAM* stream)
    {
        // Detaching comes first because OpenAL does not delete buffers that are still queued on a
        // source.
        StreamDetach(stream);
        alDeleteBuffers(FSOUND_STREAM::BUFFERS, stream->buffers);
        TheSystem().streams.erase(stream);
        delete stream;
    }

    namespace
    {
        bool IsStream(FSOUND_STREAM* stream)
        {
            // Compares the pointer with the open streams without reading through it, so null and
            // closed streams are refused with an error.
            if (stream && TheSystem().streams.count(stream))
                return true;
            FSOUND_SetLastError(FMOD_ERR_INVALID_PARAM);
            return false;
        }
    }
}

using Fsound::IsStream;

FSOUND_STREAM* FSOUND_Stream_OpenFile(const char* name, unsigned int mode, int length)
{
    static_cast<void>(length);
    std::unique_ptr<Fsound::Decoder> decoder = Fsound::OpenDecoder(name);
    if (!decoder)
        return nullptr;
    Fsound::System& s = Fsound::TheSystem();
    // FillBuffer uploads mono or stereo and does not mix down, so a file with more channels is
    // refused here.
    if (decoder->GetChannels() > 2)
    {
        FSOUND_SetLastError(FMOD_ERR_FILE_FORMAT);
        return nullptr;
    }
    alGetError();
    auto* stream = new FSOUND_STREAM;
    alGenBuffers(FSOUND_STREAM::BUFFERS, stream->buffers);
    if (alGetError() != AL_NO_ERROR)
    {
        delete stream;
        FSOUND_SetLastError(FMOD_ERR_MEMORY);
        return nullptr;
    }
    stream->decoder = std::move(decoder);
    stream->mode = mode;
    stream->loop = (mode & FSOUND_LOOP_NORMAL) != 0;
    s.streams.insert(stream);
    return stream;
}

BOOL FSOUND_Stream_SetMode(FSOUND_STREAM* stream, unsigned int mode)
{
    if (!IsStream(stream))
        return FALSE;
    if (mode & FSOUND_LOOP_NORMAL)
        stream->loop = true;
    else if (mode & FSOUND_LOOP_OFF)
        stream->loop = false;
    stream->mode = mode;
    return TRUE;
}

int FSOUND_Stream_Play(int index, FSOUND_STREAM* stream)
{
    if (!IsStream(stream))
        return -1;
    // A stream plays on one channel at a time, from its start.
    Fsound::StreamDetach(stream);
    Fsound::Channel* channel = Fsound::TakeChannel(index, 128);
    if (!channel)
        return -1;
    // The channel is already taken at this point, so a failed rewind has to give it back.
    if (!stream->decoder->Rewind())
    {
        Fsound::StopChannel(*channel);
        FSOUND_SetLastError(FMOD_ERR_FILE_BAD);
        return -1;
    }
    // Must be cleared before the buffers are filled: a stream that played to its end would
    // otherwise queue nothing.
    stream->ended = false;
    stream->channel = channel;
    channel->stream = stream;
    channel->is3D = false;
    const ALuint source = channel->source;
    const float zero[3] = {0, 0, 0};
    // Drops a buffer left from an earlier sound, since OpenAL does not queue onto a source that
    // holds a static one.
    alSourcei(source, AL_BUFFER, 0);
    // Looping is done by rewinding the decoder. A looping source would report no buffers as
    // processed, and the refill would stall.
    alSourcei(source, AL_LOOPING, AL_FALSE);
    // A position of zero relative to the listener, without rolloff, keeps the stream's loudness
    // independent of where the listener is.
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
    alSourcefv(source, AL_POSITION, zero);
    alSourcefv(source, AL_VELOCITY, zero);
    // Fills the ring before playback starts. A short file leaves the later buffers unused: 10000
    // frames fill three, the fourth attempt sets ended and the rest are skipped.
    for (ALuint buffer : stream->buffers)
        if (!stream->ended && Fsound::FillBuffer(stream, buffer))
            alSourceQueueBuffers(source, 1, &buffer);
    Fsound::ApplyGain(*channel);
    alSourcePlay(source);
    return Fsound::HandleOf(*channel);
}

BOOL FSOUND_Stream_Stop(FSOUND_STREAM* stream)
{
    if (!IsStream(stream))
        return FALSE;
    // The stream stays open with its decoder and buffers, and can be played again from its start.
    Fsound::StreamDetach(stream);
    return TRUE;
}

BOOL FSOUND_Stream_Close(FSOUND_STREAM* stream)
{
    if (!IsStream(stream))
        return FALSE;
    Fsound::FreeStream(stream);
    return TRUE;
}

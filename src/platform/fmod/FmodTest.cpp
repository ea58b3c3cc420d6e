// The test views of fmod_test.h.
#include "FmodInternal.h"
#include "platform/fmod_test.h"

namespace
{
    // Negating z is its own inverse, so this undoes ToOpenAL: (1, 2, 3) was stored as (1, 2, -3)
    // and comes back as (1, 2, 3).
    void FromOpenAL(const float* in, float* out)
    {
        out[0] = in[0];
        out[1] = in[1];
        out[2] = -in[2];
    }
}

bool FsoundTestGetChannel(int handle, FsoundTestChannel* out)
{
    Fsound::Channel* channel = Fsound::FindChannel(handle);
    if (!channel)
        return false;
    *out = FsoundTestChannel{};
    out->playing = FSOUND_IsPlaying(handle) != FALSE;
    out->paused = channel->paused;
    out->isStream = channel->stream != nullptr;
    ALint looping = AL_FALSE;
    alGetSourcei(channel->source, AL_LOOPING, &looping);
    // A stream's source has AL_LOOPING off even when the stream loops, so the answer comes from
    // the stream's own flag.
    out->looping = channel->stream ? channel->stream->loop : looping == AL_TRUE;
    out->is3D = channel->is3D;
    out->volume = channel->volume;
    out->absolute = channel->absolute;
    out->priority = channel->priority;
    // Gain, position, velocity and distances are read back from OpenAL, so a test sees what was
    // really applied to the source.
    alGetSourcef(channel->source, AL_GAIN, &out->gain);
    float v[3];
    alGetSourcefv(channel->source, AL_POSITION, v);
    FromOpenAL(v, out->position);
    // The same position without the axis change, for checking the conversion itself.
    for (int i = 0; i < 3; ++i)
        out->openALPosition[i] = v[i];
    alGetSourcefv(channel->source, AL_VELOCITY, v);
    FromOpenAL(v, out->velocity);
    alGetSourcef(channel->source, AL_REFERENCE_DISTANCE, &out->minDistance);
    alGetSourcef(channel->source, AL_MAX_DISTANCE, &out->maxDistance);
    return true;
}

void FsoundTestGetListener(FsoundTestListener* out)
{
    float v[6];
    alGetListenerfv(AL_POSITION, v);
    FromOpenAL(v, out->position);
    alGetListenerfv(AL_VELOCITY, v);
    FromOpenAL(v, out->velocity);
    // OpenAL returns six floats, the forward vector followed by the up vector, so up starts at
    // index 3.
    alGetListenerfv(AL_ORIENTATION, v);
    FromOpenAL(v, out->forward);
    FromOpenAL(v + 3, out->up);
    out->speedOfSound = alGetFloat(AL_SPEED_OF_SOUND);
}

// The pointer is not checked and must name an open stream. The count adds up over loops and is not
// reset by playing again.
long long FsoundTestStreamFramesDecoded(FSOUND_STREAM* stream) { return stream->framesDecoded; }
int FsoundTestStreamLoops(FSOUND_STREAM* stream) { return stream->loops; }
// The channel count after loading, so a stereo file loaded with FSOUND_FORCEMONO reports 1.
int FsoundTestSampleChannels(FSOUND_SAMPLE* sample) { return sample->channels; }
int FsoundTestSampleRate(FSOUND_SAMPLE* sample) { return sample->rate; }
long long FsoundTestSampleFrames(FSOUND_SAMPLE* sample) { return static_cast<long long>(sample->frames); }
// These two count what is still registered, and both reach 0 after FSOUND_Close.
int FsoundTestLiveSamples() { return int(Fsound::TheSystem().samples.size()); }
int FsoundTestLiveStreams() { return int(Fsound::TheSystem().streams.size()); }

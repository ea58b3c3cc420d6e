// Test views of the sound library: what it handed to OpenAL for a channel and the listener, and
// how far a stream has been decoded. Positions are read back from OpenAL in the library's axes.
#pragma once

#include "platform/fmod.h"

#pragma GCC visibility push(default)

struct FsoundTestChannel
{
    bool playing;        // FSOUND_IsPlaying
    bool paused;
    bool looping;        // the source's looping, or the stream's
    bool is3D;
    bool isStream;
    int volume;          // 0..255 as set
    bool absolute;       // the volume ignores the effects master volume
    int priority;
    float gain;          // the source's gain
    float position[3];
    float velocity[3];
    float openALPosition[3];   // as OpenAL holds it (right-handed)
    float minDistance;   // reference distance of the source
    float maxDistance;
};

struct FsoundTestListener
{
    float position[3];
    float velocity[3];
    float forward[3];
    float up[3];
    float speedOfSound;
};

// False for a handle that no longer names its channel.
bool FsoundTestGetChannel(int channel, FsoundTestChannel* out);
void FsoundTestGetListener(FsoundTestListener* out);
// Frames decoded so far and how often the stream went back to its start.
long long FsoundTestStreamFramesDecoded(FSOUND_STREAM* stream);
int FsoundTestStreamLoops(FSOUND_STREAM* stream);
// Channels and rate of a loaded sample, and its length in frames.
int FsoundTestSampleChannels(FSOUND_SAMPLE* sample);
int FsoundTestSampleRate(FSOUND_SAMPLE* sample);
long long FsoundTestSampleFrames(FSOUND_SAMPLE* sample);
// Samples and streams alive in the system.
int FsoundTestLiveSamples();
int FsoundTestLiveStreams();

#pragma GCC visibility pop

// The sound library's FSOUND interface: output, samples, channels with 3D positions and one
// listener, progressive streams, and reading every file through callbacks the caller installs.
// Channels are handles that stay valid until the channel is taken for another sound.
#pragma once

#include "platform/fmod_errors.h"
#include "platform/win32_types.h"

#pragma GCC visibility push(default)

struct FSOUND_SAMPLE;
struct FSOUND_STREAM;
struct FSOUND_DSPUNIT;

// Channel and sample indices.
#define FSOUND_FREE (-1)        // the first free channel (or the lowest-priority one below the new sound's)
#define FSOUND_UNMANAGED (-2)   // a sample the caller frees

// Mode flags of samples, streams and channels.
#define FSOUND_LOOP_OFF 0x00000001
#define FSOUND_LOOP_NORMAL 0x00000002
#define FSOUND_16BITS 0x00000010
#define FSOUND_MONO 0x00000020
#define FSOUND_SIGNED 0x00000100
#define FSOUND_HW3D 0x00001000
#define FSOUND_MPEGACCURATE 0x00020000
#define FSOUND_FORCEMONO 0x00040000
#define FSOUND_HW2D 0x00080000
#define FSOUND_NORMAL (FSOUND_16BITS | FSOUND_SIGNED | FSOUND_MONO)

// File callbacks: a handle of 0 names no file. Seek origins are 0 (start), 1 (current), 2 (end).
typedef unsigned int (*FSOUND_OPENCALLBACK)(const char* name);
typedef void (*FSOUND_CLOSECALLBACK)(unsigned int handle);
typedef int (*FSOUND_READCALLBACK)(void* buffer, int size, unsigned int handle);
typedef int (*FSOUND_SEEKCALLBACK)(unsigned int handle, int position, signed char mode);
typedef int (*FSOUND_TELLCALLBACK)(unsigned int handle);

// System. The output is OpenAL's default device (ALSOFT_DRIVERS picks its driver: "null" for no
// sound, "wave" for a file).
BOOL FSOUND_SetHWND(void* hwnd);
BOOL FSOUND_Init(int mixrate, int maxchannels, unsigned int flags);
void FSOUND_Close();
// Null callbacks read the disk.
BOOL FSOUND_File_SetCallbacks(FSOUND_OPENCALLBACK open, FSOUND_CLOSECALLBACK close, FSOUND_READCALLBACK read,
                              FSOUND_SEEKCALLBACK seek, FSOUND_TELLCALLBACK tell);
void FSOUND_SetSFXMasterVolume(int volume);
BOOL FSOUND_3D_SetDistanceFactor(float scale);
// Refills the playing streams and applies the 3D changes; once per frame.
void FSOUND_Update();

// Samples are decoded whole at load.
FSOUND_SAMPLE* FSOUND_Sample_Load(int index, const char* name, unsigned int mode, int offset, int length);
void FSOUND_Sample_Free(FSOUND_SAMPLE* sample);
BOOL FSOUND_Sample_SetMode(FSOUND_SAMPLE* sample, unsigned int mode);
BOOL FSOUND_Sample_SetMinMaxDistance(FSOUND_SAMPLE* sample, float min, float max);

// Channels. The play calls return the channel's handle, -1 on failure.
int FSOUND_PlaySound(int channel, FSOUND_SAMPLE* sample);
int FSOUND_PlaySoundEx(int channel, FSOUND_SAMPLE* sample, FSOUND_DSPUNIT* dsp, BOOL startPaused);
BOOL FSOUND_StopSound(int channel);
BOOL FSOUND_IsPlaying(int channel);
BOOL FSOUND_SetPaused(int channel, BOOL paused);
BOOL FSOUND_SetLoopMode(int channel, unsigned int mode);
// 0 to 255, scaled by the effects master volume.
BOOL FSOUND_SetVolume(int channel, int volume);
// 0 to 255, not scaled.
BOOL FSOUND_SetVolumeAbsolute(int channel, int volume);
BOOL FSOUND_SetPriority(int channel, int priority);
// Left-handed, y up; either pointer may be null.
BOOL FSOUND_3D_SetAttributes(int channel, const float* position, const float* velocity);

// The listeners: only listener 0 is heard.
void FSOUND_3D_Listener_SetCurrent(int current, int numListeners);
void FSOUND_3D_Listener_SetAttributes(const float* position, const float* velocity, float fx, float fy, float fz,
                                      float tx, float ty, float tz);

// Streams are decoded progressively while they play.
FSOUND_STREAM* FSOUND_Stream_OpenFile(const char* name, unsigned int mode, int length);
BOOL FSOUND_Stream_SetMode(FSOUND_STREAM* stream, unsigned int mode);
int FSOUND_Stream_Play(int channel, FSOUND_STREAM* stream);
BOOL FSOUND_Stream_Stop(FSOUND_STREAM* stream);
BOOL FSOUND_Stream_Close(FSOUND_STREAM* stream);

#pragma GCC visibility pop

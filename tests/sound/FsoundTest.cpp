// The sound library's stand-in on the null output: its errors, files through the callbacks, the
// decoders, channels and their handles, volumes, 3D and the listener, and progressive streams.
#include "SoundTestSupport.h"

#include "platform/fmod_test.h"
#include "platform/win32_system.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace SoundTest;
using WavFiles::Tone;
using WavFiles::WriteWav;

namespace
{
    // Starts the library anew for each test, over files that exist only in memory, and shuts it
    // down afterwards. A test that needs the library closed, or another number of channels, uses
    // plain TEST and does this work itself.
    class Fsound : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            MemoryFiles::Reset();
            MemoryFiles::Install();
            // Lengths follow from seconds times rate: 0.5 s at 22050 gives the 11025 frames that
            // the decoding test expects, and 0.5 s at 44100 gives 22050.
            MemoryFiles::files["stereo.wav"] = WriteWav(Tone(440, 0.5, 22050, 2), 22050, 2);
            MemoryFiles::files["mono.wav"] = WriteWav(Tone(440, 0.5, 44100, 1), 44100, 1);
            MemoryFiles::files["blip.wav"] = WriteWav(Tone(880, 0.02, 44100, 1), 44100, 1);
            // Four seconds outlast the checks made while it plays, so a channel that stops does so
            // because of a call and not because the sound ran out.
            MemoryFiles::files["long.wav"] = WriteWav(Tone(440, 4.0, 44100, 1), 44100, 1);
            // The file opens and has bytes to read but no RIFF header, so loading fails at the
            // format and not at the open.
            MemoryFiles::files["junk.wav"] = std::string(400, 'x');
            // A fatal failure here keeps the test body from running, while TearDown still runs.
            ASSERT_TRUE(FSOUND_Init(44100, 32, 0));
        }
        void TearDown() override
        {
            FSOUND_Close();
            // The callbacks go only after the close, so a stream that a test left open is still
            // shut through the functions that opened it.
            FSOUND_File_SetCallbacks(nullptr, nullptr, nullptr, nullptr, nullptr);
        }

        // Returns a snapshot, so call it again after each change of state. A handle the library
        // refuses fails the test but lets it go on with a zeroed struct.
        static FsoundTestChannel Channel(int handle)
        {
            FsoundTestChannel c{};
            EXPECT_TRUE(FsoundTestGetChannel(handle, &c)) << handle;
            return c;
        }
    };

// Not on the fixture, because the first checks need a library that has not been started.
TEST(FsoundSystem, CallsOutOfOrderFailWithTheirErrorAndText)
{
    MemoryFiles::Reset();
    MemoryFiles::Install();
    MemoryFiles::files["a.wav"] = WriteWav(Tone(440, 0.1, 22050, 1), 22050, 1);
    // The file exists and the callbacks are in place, so the missing FSOUND_Init is the only
    // reason left for the failure.
    EXPECT_EQ(FSOUND_Sample_Load(FSOUND_UNMANAGED, "a.wav", FSOUND_HW2D, 0, 0), nullptr);
    EXPECT_EQ(FSOUND_GetError(), FMOD_ERR_UNINITIALIZED);
    EXPECT_STREQ(FMOD_ErrorString(FSOUND_GetError()), "This command failed because FSOUND_Init was not called");
    EXPECT_FALSE(FSOUND_IsPlaying(0));

    ASSERT_TRUE(FSOUND_SetHWND(nullptr));
    ASSERT_TRUE(FSOUND_Init(44100, 32, 0));
    // The refused second start must leave the first one running: FSOUND_SetHWND, accepted before
    // the start, is still answered with busy below.
    EXPECT_FALSE(FSOUND_Init(44100, 32, 0));
    EXPECT_EQ(FSOUND_GetError(), FMOD_ERR_BUSY);
    EXPECT_FALSE(FSOUND_SetHWND(nullptr));
    EXPECT_EQ(FSOUND_GetError(), FMOD_ERR_BUSY);
    FSOUND_Close();
    // Closed, it can start again.
    EXPECT_TRUE(FSOUND_Init(22050, 8, 0));
    FSOUND_Close();
    FSOUND_File_SetCallbacks(nullptr, nullptr, nullptr, nullptr, nullptr);
}

TEST(FsoundSystem, ThePresenceTestFollowsTheOutput)
{
    // With an output to open, the library's name loads. The other side, a null handle, needs a
    // changed environment and so is tested in a child process at the end of SoundTest.cpp.
    HMODULE lib = LoadLibraryA("fmod.dll");
    EXPECT_NE(lib, nullptr);
    EXPECT_TRUE(FreeLibrary(lib));
}

TEST(FsoundSystem, ErrorTextsByCode)
{
    // The last two cases lie just outside the codes, one below FMOD_ERR_NONE and one above
    // FMOD_ERR_CDDEVICE, and must get the fallback text.
    const std::pair<int, const char*> cases[] = {
        {FMOD_ERR_NONE, "No errors"},
        {FMOD_ERR_FILE_NOTFOUND, "File not found"},
        {FMOD_ERR_FILE_FORMAT, "Unknown file format"},
        {FMOD_ERR_INVALID_PARAM, "An invalid parameter was passed to this function"},
        {FMOD_ERR_CHANNEL_ALLOC, "Failed to allocate a new channel"},
        {-1, "Unknown error"},
        {FMOD_ERR_CDDEVICE + 1, "Unknown error"},
    };
    for (const auto& [code, text] : cases)
        EXPECT_STREQ(FMOD_ErrorString(code), text) << code;
}

TEST_F(Fsound, SamplesDecodeThroughTheCallbacksInTheModeAsked)
{
    struct Case
    {
        const char* name;
        unsigned mode;
        int channels, rate;
        // Counted per channel, so mixing stereo down to mono leaves the number as it was: 11025 in
        // both stereo.wav cases.
        long long frames;
    };
    const Case cases[] = {
        {"stereo.wav", FSOUND_HW2D, 2, 22050, 11025},
        {"stereo.wav", FSOUND_HW3D | FSOUND_FORCEMONO, 1, 22050, 11025},
        {"mono.wav", FSOUND_HW3D | FSOUND_FORCEMONO, 1, 44100, 22050},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The counters run on from case to case, so each case compares with the value before its
        // own load.
        const int opens = MemoryFiles::opens;
        FSOUND_SAMPLE* sample = FSOUND_Sample_Load(FSOUND_UNMANAGED, c.name, c.mode, 0, 0);
        ASSERT_NE(sample, nullptr);
        EXPECT_EQ(FsoundTestSampleChannels(sample), c.channels);
        EXPECT_EQ(FsoundTestSampleRate(sample), c.rate);
        EXPECT_EQ(FsoundTestSampleFrames(sample), c.frames);
        // Read whole and closed again.
        EXPECT_EQ(MemoryFiles::opens, opens + 1);
        // Checked before the sample is freed: a loaded sample no longer needs its file, unlike a
        // stream, which keeps it open.
        EXPECT_EQ(MemoryFiles::closes, MemoryFiles::opens);
        FSOUND_Sample_Free(sample);
    }
    EXPECT_EQ(FsoundTestLiveSamples(), 0);
}

TEST_F(Fsound, FilesThatCannotBeReadGiveNoSampleAndTheirError)
{
    // The two names fail at different stages, the first when it is opened and the second when its
    // content is examined. Samples and streams must report the same error for each.
    const std::pair<const char*, int> cases[] = {{"missing.wav", FMOD_ERR_FILE_NOTFOUND}, {"junk.wav", FMOD_ERR_FILE_FORMAT}};
    for (const auto& [name, error] : cases)
    {
        EXPECT_EQ(FSOUND_Sample_Load(FSOUND_UNMANAGED, name, FSOUND_HW2D, 0, 0), nullptr) << name;
        EXPECT_EQ(FSOUND_GetError(), error) << name;
        EXPECT_EQ(FSOUND_Stream_OpenFile(name, FSOUND_NORMAL, 0), nullptr) << name;
        EXPECT_EQ(FSOUND_GetError(), error) << name;
    }
    // junk.wav does get opened, so the failing paths must close it too.
    EXPECT_EQ(MemoryFiles::closes, MemoryFiles::opens);
    EXPECT_FALSE(FSOUND_Sample_SetMode(nullptr, FSOUND_LOOP_OFF));
    EXPECT_FALSE(FSOUND_Stream_SetMode(nullptr, FSOUND_LOOP_OFF));
    EXPECT_FALSE(FSOUND_Stream_Close(nullptr));
    EXPECT_EQ(FSOUND_GetError(), FMOD_ERR_INVALID_PARAM);
}

TEST_F(Fsound, VolumesAreScaledByTheMasterUnlessAbsolute)
{
    FSOUND_SAMPLE* sample = FSOUND_Sample_Load(FSOUND_UNMANAGED, "long.wav", FSOUND_HW2D, 0, 0);
    ASSERT_NE(sample, nullptr);
    const int channel = FSOUND_PlaySound(FSOUND_FREE, sample);
    ASSERT_NE(channel, -1);
    struct Case
    {
        int master, volume;
        bool absolute;
        float gain;
    };
    // The gain is volume / 255 times master / 255, or volume / 255 alone when absolute. So master
    // 51 with volume 255 gives 0.2, or 1.0 if absolute, and a volume of 300 is held to 255.
    const Case cases[] = {
        {255, 255, false, 1.0f}, {255, 51, false, 0.2f}, {51, 255, false, 0.2f}, {51, 255, true, 1.0f},
        {102, 0, false, 0.0f},   {0, 255, true, 1.0f},   {255, 300, false, 1.0f},
    };
    for (const Case& c : cases)
    {
        // One channel serves the whole table, and the master is shared by the library, so each
        // case sets both values before it reads the gain.
        FSOUND_SetSFXMasterVolume(c.master);
        ASSERT_TRUE(c.absolute ? FSOUND_SetVolumeAbsolute(channel, c.volume) : FSOUND_SetVolume(channel, c.volume));
        const FsoundTestChannel state = Channel(channel);
        EXPECT_NEAR(state.gain, c.gain, 1e-4) << c.master << " " << c.volume << " " << c.absolute;
        EXPECT_EQ(state.absolute, c.absolute);
    }
    // A master change reaches a channel that plays already.
    FSOUND_SetVolume(channel, 255);
    FSOUND_SetSFXMasterVolume(255);
    EXPECT_NEAR(Channel(channel).gain, 1.0f, 1e-4);
}

TEST_F(Fsound, AHandleOfAnEarlierSoundNoLongerReachesItsChannel)
{
    FSOUND_SAMPLE* sample = FSOUND_Sample_Load(FSOUND_UNMANAGED, "long.wav", FSOUND_HW2D, 0, 0);
    // Channel 0 is named outright instead of FSOUND_FREE, so the second play must replace the
    // first on the same channel. Only the handle can tell the two sounds apart.
    const int first = FSOUND_PlaySound(0, sample);
    ASSERT_NE(first, -1);
    EXPECT_TRUE(FSOUND_IsPlaying(first));
    const int second = FSOUND_PlaySound(0, sample);
    ASSERT_NE(second, -1);
    EXPECT_NE(first, second);
    EXPECT_FALSE(FSOUND_IsPlaying(first));
    // The old handle is refused; otherwise a caller holding it would turn down a sound that is not
    // its own.
    EXPECT_FALSE(FSOUND_SetVolume(first, 10));
    EXPECT_EQ(FSOUND_GetError(), FMOD_ERR_INVALID_PARAM);
    EXPECT_TRUE(FSOUND_IsPlaying(second));
    // Stopped, the handle stays its channel's until the channel is taken again.
    EXPECT_TRUE(FSOUND_StopSound(second));
    EXPECT_FALSE(FSOUND_IsPlaying(second));
    EXPECT_TRUE(FSOUND_StopSound(second));
    // A failed play returns -1, so that value must be refused like a handle that reaches no
    // channel.
    EXPECT_FALSE(FSOUND_IsPlaying(-1));
    EXPECT_FALSE(FSOUND_StopSound(-1));
}

TEST(FsoundChannels, AFullSetStealsOnlyALowerOrEqualPriority)
{
    MemoryFiles::Reset();
    MemoryFiles::Install();
    MemoryFiles::files["long.wav"] = WriteWav(Tone(440, 4.0, 44100, 1), 44100, 1);
    // Two channels are enough to fill the set with a and b, so the third sound has to take one or
    // fail.
    ASSERT_TRUE(FSOUND_Init(44100, 2, 0));
    FSOUND_SAMPLE* sample = FSOUND_Sample_Load(FSOUND_UNMANAGED, "long.wav", FSOUND_HW2D, 0, 0);
    const int a = FSOUND_PlaySound(FSOUND_FREE, sample);
    const int b = FSOUND_PlaySound(FSOUND_FREE, sample);
    ASSERT_NE(a, -1);
    ASSERT_NE(b, -1);
    // Raised above 128, a is out of reach for new sounds of this sample, which leaves b as the one
    // to take. Being equal in priority is enough to lose the channel.
    ASSERT_TRUE(FSOUND_SetPriority(a, 254));
    // b has the sample's priority 128: it is taken, here for a sound started paused.
    const int c = FSOUND_PlaySoundEx(FSOUND_FREE, sample, nullptr, TRUE);
    EXPECT_NE(c, -1);
    EXPECT_TRUE(FSOUND_IsPlaying(a));
    EXPECT_FALSE(FSOUND_IsPlaying(b));
    EXPECT_TRUE(FSOUND_IsPlaying(c));
    ASSERT_TRUE(FSOUND_SetPaused(c, FALSE));
    FsoundTestChannel state{};
    ASSERT_TRUE(FsoundTestGetChannel(c, &state));
    EXPECT_TRUE(state.playing);
    EXPECT_FALSE(state.paused);
    // Now both channels, at 254 and 255, outrank a new sound at 128, so the next play must fail
    // and leave them playing.
    ASSERT_TRUE(FSOUND_SetPriority(c, 255));
    EXPECT_EQ(FSOUND_PlaySound(FSOUND_FREE, sample), -1);
    EXPECT_EQ(FSOUND_GetError(), FMOD_ERR_CHANNEL_ALLOC);
    EXPECT_TRUE(FSOUND_IsPlaying(a) && FSOUND_IsPlaying(c));
    FSOUND_Close();
    // The sample was never freed by hand, so the close itself must have released it.
    EXPECT_EQ(FsoundTestLiveSamples(), 0);
    FSOUND_File_SetCallbacks(nullptr, nullptr, nullptr, nullptr, nullptr);
}

TEST_F(Fsound, PausedStartLoopingAndTheEndOfAOneShot)
{
    FSOUND_SAMPLE* blip = FSOUND_Sample_Load(FSOUND_UNMANAGED, "blip.wav", FSOUND_HW3D | FSOUND_FORCEMONO, 0, 0);
    ASSERT_NE(blip, nullptr);
    ASSERT_TRUE(FSOUND_Sample_SetMode(blip, FSOUND_LOOP_OFF));

    // Started paused, the 20 ms sound cannot run out before its loop mode is set.
    const int paused = FSOUND_PlaySoundEx(FSOUND_FREE, blip, nullptr, TRUE);
    ASSERT_NE(paused, -1);
    EXPECT_TRUE(FSOUND_IsPlaying(paused));
    EXPECT_TRUE(Channel(paused).paused);
    // Set on the channel, not the sample: the next play of the same sample must still be a
    // one-shot.
    ASSERT_TRUE(FSOUND_SetLoopMode(paused, FSOUND_LOOP_NORMAL));
    ASSERT_TRUE(FSOUND_SetPaused(paused, FALSE));
    EXPECT_FALSE(Channel(paused).paused);
    EXPECT_TRUE(Channel(paused).looping);

    const int once = FSOUND_PlaySound(FSOUND_FREE, blip);
    ASSERT_NE(once, -1);
    // A paused channel is taken, so FSOUND_FREE must pick another one.
    EXPECT_NE(once, paused);
    EXPECT_FALSE(Channel(once).looping);
    // The sound ends in real time on the library's side, so the test waits for it instead of
    // checking once.
    EXPECT_TRUE(WaitFor([&] { return !FSOUND_IsPlaying(once); })) << "a 20 ms sound still plays";
    // The looping one goes on.
    EXPECT_TRUE(FSOUND_IsPlaying(paused));
    // Paused, a channel still counts as playing.
    ASSERT_TRUE(FSOUND_SetPaused(paused, TRUE));
    EXPECT_TRUE(FSOUND_IsPlaying(paused));
    FSOUND_Sample_Free(blip);
    // Freeing a sample also ends the channels that use it, even a paused one.
    EXPECT_FALSE(FSOUND_IsPlaying(paused));
}

TEST_F(Fsound, ThreeDChannelsHandOpenALRightHandedPositions)
{
    FSOUND_SAMPLE* sample = FSOUND_Sample_Load(FSOUND_UNMANAGED, "long.wav", FSOUND_HW3D | FSOUND_FORCEMONO, 0, 0);
    FSOUND_SAMPLE* flat = FSOUND_Sample_Load(FSOUND_UNMANAGED, "long.wav", FSOUND_HW2D, 0, 0);
    // Set on the sample before it is played, and read back from the channel further down. The
    // refused pair after it, with the maximum below the minimum, must not overwrite these values.
    ASSERT_TRUE(FSOUND_Sample_SetMinMaxDistance(sample, 72.0f, 10000.0f));
    EXPECT_FALSE(FSOUND_Sample_SetMinMaxDistance(sample, 10.0f, 5.0f));
    const int channel = FSOUND_PlaySound(FSOUND_FREE, sample);
    const int flatChannel = FSOUND_PlaySound(FSOUND_FREE, flat);
    // The numbers differ in size and sign, so a swapped or mirrored axis shows up in the
    // comparison.
    const float position[3] = {1, 2, 3}, velocity[3] = {-4, 5, -6};
    ASSERT_TRUE(FSOUND_3D_SetAttributes(channel, position, velocity));
    // On a 2D channel the call succeeds but moves nothing, so callers need not ask which kind they
    // hold.
    ASSERT_TRUE(FSOUND_3D_SetAttributes(flatChannel, position, velocity));

    const FsoundTestChannel c = Channel(channel);
    EXPECT_TRUE(c.is3D);
    EXPECT_FLOAT_EQ(c.minDistance, 72.0f);
    EXPECT_FLOAT_EQ(c.maxDistance, 10000.0f);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_FLOAT_EQ(c.position[i], position[i]);
        EXPECT_FLOAT_EQ(c.velocity[i], velocity[i]);
    }
    // OpenAL itself sees z mirrored, so left stays left.
    EXPECT_FLOAT_EQ(c.openALPosition[0], 1.0f);
    // The mirroring happens only on the way to OpenAL; the position read back above keeps the
    // caller's z of 3.
    EXPECT_FLOAT_EQ(c.openALPosition[2], -3.0f);
    // A 2D channel keeps playing at the listener.
    const FsoundTestChannel f = Channel(flatChannel);
    EXPECT_FALSE(f.is3D);
    EXPECT_FLOAT_EQ(f.position[0], 0.0f);
}

TEST_F(Fsound, OnlyTheFirstListenerIsHeard)
{
    ASSERT_TRUE(FSOUND_3D_SetDistanceFactor(30.0f));
    // Zero is refused and the factor stays 30, which the speed of sound at the end confirms.
    EXPECT_FALSE(FSOUND_3D_SetDistanceFactor(0.0f));
    const float p0[3] = {10, 20, 30}, v0[3] = {1, 0, 0};
    const float p1[3] = {-5, -5, -5}, v1[3] = {0, 9, 0};
    // SetAttributes writes to the listener selected last, so each selection must come before its
    // own values.
    FSOUND_3D_Listener_SetCurrent(0, 2);
    FSOUND_3D_Listener_SetAttributes(p0, v0, 0, 0, 1, 0, 1, 0);
    FSOUND_3D_Listener_SetCurrent(1, 2);
    // Position, velocity and forward all differ from the first listener's, so a leak from the
    // second would fail the checks.
    FSOUND_3D_Listener_SetAttributes(p1, v1, 1, 0, 0, 0, 1, 0);
    FsoundTestListener l{};
    FsoundTestGetListener(&l);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_FLOAT_EQ(l.position[i], p0[i]);
        EXPECT_FLOAT_EQ(l.velocity[i], v0[i]);
    }
    EXPECT_FLOAT_EQ(l.forward[2], 1.0f);
    EXPECT_FLOAT_EQ(l.up[1], 1.0f);
    // The factor is in units per metre: 343.3 m/s times 30 gives 10299 units per second.
    EXPECT_NEAR(l.speedOfSound, 343.3f * 30.0f, 0.5f);
}

TEST_F(Fsound, StreamsDecodeAsTheyPlayAndEndOrLoop)
{
    MemoryFiles::files["short.wav"] = WriteWav(Tone(440, 0.15, 44100, 2), 44100, 2);
    FSOUND_STREAM* stream = FSOUND_Stream_OpenFile("long.wav", FSOUND_NORMAL | FSOUND_MPEGACCURATE, 0);
    ASSERT_NE(stream, nullptr);
    // Opened, not decoded.
    EXPECT_EQ(FsoundTestStreamFramesDecoded(stream), 0);
    // Exactly one file is open, because the stream goes on reading from it while it plays.
    EXPECT_EQ(MemoryFiles::opens - MemoryFiles::closes, 1);
    const int channel = FSOUND_Stream_Play(FSOUND_FREE, stream);
    ASSERT_NE(channel, -1);
    const long long atStart = FsoundTestStreamFramesDecoded(stream);
    EXPECT_GT(atStart, 0);
    // Half of the 4 s is 88200 frames. Play may decode a first part ahead, but not that much.
    EXPECT_LT(atStart, 44100 * 4 / 2) << "the 4 s stream was decoded whole";
    // The test makes no update call here, so the decoding must advance by itself.
    EXPECT_TRUE(WaitFor([&] { return FsoundTestStreamFramesDecoded(stream) > atStart; }));
    EXPECT_TRUE(Channel(channel).isStream);
    // Stopping ends the channel but keeps the stream, which stays open until it is closed at the
    // end of the test.
    ASSERT_TRUE(FSOUND_Stream_Stop(stream));
    EXPECT_FALSE(FSOUND_IsPlaying(channel));

    // Once: it ends. Looping: it goes back to its start and plays on.
    for (bool loop : {false, true})
    {
        FSOUND_STREAM* s = FSOUND_Stream_OpenFile("short.wav", FSOUND_NORMAL, 0);
        ASSERT_TRUE(FSOUND_Stream_SetMode(s, loop ? FSOUND_LOOP_NORMAL : FSOUND_LOOP_OFF));
        const int ch = FSOUND_Stream_Play(FSOUND_FREE, s);
        ASSERT_NE(ch, -1);
        if (loop)
        {
            // Three rounds of 0.15 s show that it goes back more than once; the count may already
            // be past 3 when it is read.
            EXPECT_TRUE(WaitFor([&] { return FsoundTestStreamLoops(s) >= 3; }));
            EXPECT_TRUE(FSOUND_IsPlaying(ch));
        }
        else
            EXPECT_TRUE(WaitFor([&] { return !FSOUND_IsPlaying(ch); }));
        // In the looping pass the stream is still playing here, so closing it must end the channel
        // as well.
        ASSERT_TRUE(FSOUND_Stream_Close(s));
        EXPECT_FALSE(FSOUND_IsPlaying(ch));
    }
    ASSERT_TRUE(FSOUND_Stream_Close(stream));
    EXPECT_EQ(FsoundTestLiveStreams(), 0);
    EXPECT_EQ(MemoryFiles::opens, MemoryFiles::closes);
}

TEST_F(Fsound, Mp3StreamsAndSamplesDecodeThroughTheCallbacks)
{
    const std::string mp3 = EncodeMp3(WriteWav(Tone(440, 8.0, 44100, 2), 44100, 2));
    // The file is encoded during the test, and an empty result skips the test instead of failing
    // it.
    if (mp3.empty())
        GTEST_SKIP() << "lame is not installed";
    MemoryFiles::files["music.mp3"] = mp3;
    FSOUND_SAMPLE* sample = FSOUND_Sample_Load(FSOUND_UNMANAGED, "music.mp3", FSOUND_HW2D, 0, 0);
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(FsoundTestSampleChannels(sample), 2);
    EXPECT_EQ(FsoundTestSampleRate(sample), 44100);
    // lame pads the start and end by a frame or two.
    EXPECT_NEAR(double(FsoundTestSampleFrames(sample)), 8.0 * 44100, 4000);

    FSOUND_STREAM* stream = FSOUND_Stream_OpenFile("music.mp3", FSOUND_NORMAL | FSOUND_MPEGACCURATE, 0);
    ASSERT_NE(stream, nullptr);
    ASSERT_TRUE(FSOUND_Stream_SetMode(stream, FSOUND_LOOP_NORMAL));
    const int channel = FSOUND_Stream_Play(FSOUND_FREE, stream);
    ASSERT_NE(channel, -1);
    EXPECT_GT(FsoundTestStreamFramesDecoded(stream), 0);
    // The limit is 176400 frames, half of the stream. It is read shortly after the start, before
    // playing alone could bring the count there.
    EXPECT_LT(FsoundTestStreamFramesDecoded(stream), 4 * 44100) << "the 8 s stream was decoded whole";
    EXPECT_TRUE(FSOUND_IsPlaying(channel));
    ASSERT_TRUE(FSOUND_Stream_Close(stream));
    FSOUND_Sample_Free(sample);
    EXPECT_EQ(MemoryFiles::opens, MemoryFiles::closes);
}
}  // namespace

// The engine's sound system on the null output: records by name, the fallback files, 2D and 3D,
// volumes, the music's fades and cross-fade, the listener, the hearing test, mark and purge,
// detaching a model, the file callbacks and the library's presence test.
#include "SoundFixture.h"

#include "ArchiveWriters.h"
#include "FakeModel.h"
#include "core/Exceptions.h"

#include <cmath>

using namespace SoundTest;
using Vandrel::Sound;

namespace
{
    int Count(const std::string& text, const std::string& part)
    {
        int n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++n;
        return n;
    }

    class SoundSystem : public SoundFixture
    {
    };

TEST_F(SoundSystem, SamplesAreFoundByExactNameOrTakeTheFirstFreeRecord)
{
    TestSupport::CerrCapture err;
    const int hit = m_sound->LoadSample("Sounds/hit.wav", false, false);
    const int stereo = m_sound->LoadSample("Sounds/stereo.wav", false, true);
    EXPECT_EQ(hit, 0);
    EXPECT_EQ(stereo, 1);
    struct Case
    {
        const char* name;
        bool is2D;
        int expected;
    };
    const Case cases[] = {
        {"Sounds/hit.wav", false, 0},
        // Nothing is loaded again, even for the other kind.
        {"Sounds/hit.wav", true, 0},
        {"Sounds/stereo.wav", false, 1},
        // The comparison is exact: another spelling is another record.
        {"Sounds/HIT.wav", false, 2},
        {"Sounds/nothere.wav", false, 3},
        {"Sounds/nothere.wav", false, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_sound->LoadSample(c.name, false, c.is2D), c.expected) << c.name;
    EXPECT_FALSE(Sample(0).is2D);
    EXPECT_EQ(FsoundTestSampleChannels(Sample(0).sample), 1);
    // A 2D sample keeps its channels; a 3D one is made mono.
    EXPECT_TRUE(Sample(1).is2D);
    EXPECT_EQ(FsoundTestSampleChannels(Sample(1).sample), 2);
    // The missing name warned once and holds the chimes under its own name.
    EXPECT_EQ(Count(err.Text(), "Sounds/nothere.wav sound file not found.\n"), 1);
    EXPECT_EQ(Count(err.Text(), "not found"), 1);
    EXPECT_EQ(String(Sample(3).name), String("Sounds/nothere.wav"));
    EXPECT_EQ(FsoundTestSampleRate(Sample(3).sample), 22050);
    EXPECT_EQ(FsoundTestSampleFrames(Sample(3).sample), 6615);
}

TEST_F(SoundSystem, StreamsFallBackToTheLevelMusic)
{
    TestSupport::CerrCapture err;
    EXPECT_EQ(m_sound->LoadStream("Music/a.wav", true, false), 0);
    EXPECT_EQ(m_sound->LoadStream("Music/none.mp3", false, false), 1);
    EXPECT_EQ(m_sound->LoadStream("Music/none.mp3", true, true), 1);
    EXPECT_EQ(m_sound->LoadStream("Music/a.wav", true, true), 0);
    EXPECT_EQ(Count(err.Text(), "Music/none.mp3 music file not found.\n"), 1);
    EXPECT_TRUE(Stream(0).isMusic);
    EXPECT_FALSE(Stream(1).isMusic);
    EXPECT_EQ(Stream(0).state, Sound::KEPT);
    EXPECT_EQ(Stream(1).state, Sound::KEPT);
    // The other stream plays once, the music loops.
    m_sound->PlayStream(1);
    EXPECT_FALSE(Channel(m_sound->GetOtherChannel()).looping);
    m_sound->PlayStream(0);
    EXPECT_TRUE(Channel(m_sound->GetMusicChannel()).looping);
    EXPECT_EQ(Channel(m_sound->GetMusicChannel()).priority, 254);
    EXPECT_EQ(Channel(m_sound->GetOtherChannel()).priority, 255);
}

TEST_F(SoundSystem, UnknownNumbersDoNothing)
{
    TestSupport::CerrCapture err;
    const int hit = m_sound->LoadSample("Sounds/hit.wav", false, false);
    for (int number : {-1, 1, 7, 1000})
    {
        m_sound->PlaySound(number, 255, nullptr);
        m_sound->PlaySoundAt(number, 255, 1, 2, 3);
        m_sound->PlayStream(number);
    }
    EXPECT_EQ(m_sound->GetMusicChannel(), -1);
    EXPECT_EQ(m_sound->GetOtherChannel(), -1);
    EXPECT_EQ(Sample(hit).channel, -1);
    // A freed record's number is unknown too.
    m_sound->MarkUnused();
    m_sound->PurgeUnused();
    m_sound->PlaySound(hit, 255, nullptr);
    EXPECT_EQ(Sample(hit).channel, -1);
    EXPECT_EQ(err.Text(), "");
}

TEST_F(SoundSystem, AFollowedModelPlacesTheSoundUntilItIsDetached)
{
    const int loop = m_sound->LoadSample("Sounds/loop.wav", false, false);
    m_sound->PlaySoundAt(loop, 255, 10, 20, 30);
    const int atPoint = Sample(loop).channel;
    ASSERT_NE(atPoint, -1);
    EXPECT_TRUE(Channel(atPoint).looping);
    EXPECT_FALSE(Channel(atPoint).paused);

    FakeModel model("walker", 1);
    model.SetPosition(D3DXVECTOR3(60, 5, 10));
    m_sound->PlaySound(loop, 255, &model);
    const int followed = Sample(loop).channel;
    ASSERT_NE(followed, atPoint);
    Frame(0.01f);
    Frame(0.01f);
    model.SetPosition(D3DXVECTOR3(64, 8, 12));
    Frame(0.01f);
    FsoundTestChannel c = Channel(followed);
    // World (x, y, z) goes to the library as (x, z, y); the velocity is the change since the last frame.
    const float position[3] = {64, 12, 8}, velocity[3] = {4, 2, 3};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_FLOAT_EQ(c.position[i], position[i]) << i;
        EXPECT_FLOAT_EQ(c.velocity[i], velocity[i]) << i;
    }

    // Detached, the model's moves no longer reach the sound: it plays on at the fixed point.
    m_sound->DetachModel(&model);
    model.SetPosition(D3DXVECTOR3(-500, -500, 90));
    Frame(0.01f);
    Frame(0.01f);
    c = Channel(followed);
    const float fixed[3] = {10, 30, 20};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_FLOAT_EQ(c.position[i], fixed[i]) << i;
        EXPECT_FLOAT_EQ(c.velocity[i], 0.0f) << i;
    }
    EXPECT_EQ(Sample(loop).model, nullptr);
    EXPECT_TRUE(c.playing);
}

TEST_F(SoundSystem, VolumesByKind)
{
    const int loop = m_sound->LoadSample("Sounds/loop.wav", false, false);
    const int music = m_sound->LoadStream("Music/a.wav", true, false);
    const int other = m_sound->LoadStream("Music/b.wav", false, false);
    m_sound->PlayStream(music);
    m_sound->PlayStream(other);
    m_sound->PlaySoundAt(loop, 255, 50, 0, 10);
    Frame(0.01f);
    struct Case
    {
        int kind;
        float volume;
        int effects, music;   // GetVolume (0) and (1) afterwards
    };
    const Case cases[] = {
        {0, 102.9f, 102, 255}, {1, 51.0f, 102, 51}, {3, 200.0f, 102, 51}, {2, 25.5f, 102, 51}, {7, 76.5f, 102, 51},
    };
    for (const Case& c : cases)
    {
        m_sound->SetVolume(c.volume, c.kind);
        EXPECT_EQ(m_sound->GetVolume(0), c.effects) << c.kind;
        EXPECT_EQ(m_sound->GetVolume(1), c.music) << c.kind;
        // Every kind but the music's own answers the effects volume.
        EXPECT_EQ(m_sound->GetVolume(3), c.effects) << c.kind;
        EXPECT_EQ(m_sound->GetVolume(c.kind), c.kind == 1 ? c.music : c.effects);
    }
    // Effects scale the 3D sound; the streams play at their absolute volumes.
    EXPECT_NEAR(Channel(Sample(loop).channel).gain, 102.0f / 255.0f, 1e-4);
    EXPECT_NEAR(Channel(m_sound->GetMusicChannel()).gain, 200.0f / 255.0f, 1e-4);
    EXPECT_NEAR(Channel(m_sound->GetOtherChannel()).gain, 76.0f / 255.0f, 1e-4);
    EXPECT_FLOAT_EQ(m_sound->GetMusicCurrent(), 200.0f);
}

TEST_F(SoundSystem, MusicFadesInStepsOfAtMostOneEveryTwentiethSecond)
{
    const int music = m_sound->LoadStream("Music/a.wav", true, false);
    m_sound->SetFadeTime(1.0f);
    m_sound->SetVolume(255.0f, 1);   // the step rule with the new fade time: 255 / 1 * 0.05
    m_sound->PlayStream(music);
    EXPECT_FLOAT_EQ(m_sound->GetMusicCurrent(), 0.0f);
    EXPECT_NEAR(Channel(m_sound->GetMusicChannel()).gain, 0.0f, 1e-6);
    // The clock must pass 0.05: two frames of 0.03 make one step, one of exactly 0.05 none.
    Frame(0.05f);
    EXPECT_FLOAT_EQ(m_sound->GetMusicCurrent(), 0.0f);
    Frame(0.03f);
    EXPECT_FLOAT_EQ(m_sound->GetMusicCurrent(), 12.75f);
    for (int step = 2; step <= 21; ++step)
    {
        Frame(0.06f);
        EXPECT_FLOAT_EQ(m_sound->GetMusicCurrent(), std::min(255.0f, 12.75f * float(step))) << step;
    }
    EXPECT_NEAR(Channel(m_sound->GetMusicChannel()).gain, 1.0f, 1e-6);

    // With a fade time of 0 a new volume is reached at the first step, down and up.
    m_sound->SetFadeTime(0.0f);
    for (float target : {40.0f, 180.0f, 0.0f})
    {
        m_sound->SetVolume(target, 1);
        Frame(0.06f);
        EXPECT_FLOAT_EQ(m_sound->GetMusicCurrent(), target);
        EXPECT_NEAR(Channel(m_sound->GetMusicChannel()).gain, target / 255.0f, 1e-4);
    }
}

TEST_F(SoundSystem, ACrossFadeLowersTheCurrentMusicThenRaisesTheNext)
{
    const int a = m_sound->LoadStream("Music/a.wav", true, false);
    const int b = m_sound->LoadStream("Music/b.wav", true, false);
    m_sound->SetFadeTime(0.0f);
    m_sound->PlayStream(a);
    Frame(0.06f);
    ASSERT_FLOAT_EQ(m_sound->GetMusicCurrent(), 255.0f);
    const int channelA = m_sound->GetMusicChannel();

    m_sound->SetFadeTime(0.5f);
    m_sound->PlayStream(b);
    EXPECT_TRUE(m_sound->IsCrossFadePending());
    EXPECT_EQ(m_sound->GetMusicChannel(), channelA);
    // 0.5 s at 255 is ten steps of 25.5 down.
    float last = 255.0f;
    int steps = 0;
    while (m_sound->IsCrossFadePending() && steps < 20)
    {
        Frame(0.06f);
        ++steps;
        if (m_sound->IsCrossFadePending())
        {
            EXPECT_LT(m_sound->GetMusicCurrent(), last);
            last = m_sound->GetMusicCurrent();
            EXPECT_NEAR(Channel(channelA).gain, float(int(last)) / 255.0f, 1e-4);   // the channel takes whole steps
        }
    }
    EXPECT_EQ(steps, 10);
    EXPECT_FALSE(FSOUND_IsPlaying(channelA));
    const int channelB = m_sound->GetMusicChannel();
    EXPECT_NE(channelB, channelA);
    EXPECT_EQ(Stream(b).channel, channelB);
    EXPECT_FLOAT_EQ(m_sound->GetMusicCurrent(), 0.0f);
    for (int i = 1; i <= 10; ++i)
    {
        Frame(0.06f);
        EXPECT_NEAR(m_sound->GetMusicCurrent(), 25.5f * float(i), 1e-3);
    }
    EXPECT_TRUE(FSOUND_IsPlaying(channelB));
}

TEST_F(SoundSystem, TheListenerSwapsAxesAndItsVelocityIsPerSecond)
{
    struct Case
    {
        float dt;
        D3DXVECTOR3 position, velocity, forward, up;
        float expectPosition[3], expectVelocity[3], expectForward[3], expectUp[3];
    };
    const Case cases[] = {
        {0.5f, {1, 2, 3}, {4, 6, 8}, {1, 0, 0}, {0, 0, 1}, {1, 3, 2}, {8, 16, 12}, {1, 0, 0}, {0, 1, 0}},
        {0.0f, {-5, 7, 9}, {1, 2, 3}, {0, 1, 0}, {0, 0, 1}, {-5, 9, 7}, {1, 3, 2}, {0, 0, 1}, {0, 1, 0}},
    };
    for (const Case& c : cases)
    {
        m_sound->Update(c.dt, &c.position, &c.velocity, &c.forward, &c.up);
        FsoundTestListener l{};
        FsoundTestGetListener(&l);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_FLOAT_EQ(l.position[i], c.expectPosition[i]) << c.dt << " " << i;
            EXPECT_FLOAT_EQ(l.velocity[i], c.expectVelocity[i]) << c.dt << " " << i;
            EXPECT_FLOAT_EQ(l.forward[i], c.expectForward[i]) << c.dt << " " << i;
            EXPECT_FLOAT_EQ(l.up[i], c.expectUp[i]) << c.dt << " " << i;
        }
        EXPECT_NEAR(l.speedOfSound, 343.3f * 30.0f, 0.5f);
    }
}

TEST_F(SoundSystem, TheHearingTestMutesASoundTheListenerCannotHear)
{
    const int loop3D = m_sound->LoadSample("Sounds/loop.wav", false, false);
    m_sound->PlaySoundAt(loop3D, 255, 150, 0, 10);   // in C
    const int channel = Sample(loop3D).channel;
    struct Case
    {
        const char* where;
        D3DXVECTOR3 listener;
        float gain;
    };
    const Case cases[] = {
        {"in C itself", {120, 0, 10}, 1.0f},
        {"in B, which cannot hear C", {50, 0, 10}, 0.0f},
        {"in A", {-50, 0, 10}, 1.0f},
        {"back in B", {50, 0, 10}, 0.0f},
    };
    for (const Case& c : cases)
    {
        Frame(0.01f, c.listener);
        EXPECT_FLOAT_EQ(Channel(channel).gain, c.gain) << c.where;
        EXPECT_EQ(Channel(channel).volume, int(c.gain * 255)) << c.where;
    }
    // A 2D sound is never muted.
    const int flat = m_sound->LoadSample("Sounds/stereo.wav", false, true);
    m_sound->PlaySound(flat, 255, nullptr);
    Frame(0.01f, D3DXVECTOR3(50, 0, 10));
    EXPECT_FLOAT_EQ(Channel(Sample(flat).channel).gain, 1.0f);
    // Without a level everything is heard.
    m_sound->SetHearingLevel(nullptr);
    Frame(0.01f, D3DXVECTOR3(50, 0, 10));
    EXPECT_FLOAT_EQ(Channel(channel).gain, 1.0f);
}

TEST_F(SoundSystem, MarkAndPurgeFreeWhatWasNotAskedForAgainAndKeepTheNumbers)
{
    const char* names[] = {"Sounds/hit.wav", "Sounds/stereo.wav", "Sounds/loop.wav",
                           "Sounds/chimes.wav", "Sounds/a.wav", "Sounds/b.wav"};
    m_data.Write("Sounds/a.wav", WavFiles::WriteWav(WavFiles::Tone(500, 0.1, 22050, 1), 22050, 1));
    m_data.Write("Sounds/b.wav", WavFiles::WriteWav(WavFiles::Tone(600, 0.1, 22050, 1), 22050, 1));
    for (int i = 0; i < 6; ++i)
        ASSERT_EQ(m_sound->LoadSample(names[i], i == 0, false), i);
    m_sound->PlaySoundAt(5, 255, 0, 0, 10);
    const int playing5 = Sample(5).channel;
    const int music = m_sound->LoadStream("Music/a.wav", true, true);
    const int other = m_sound->LoadStream("Music/b.wav", false, false);

    m_sound->MarkUnused();
    const int expectedStates[] = {Sound::KEPT, Sound::MARKED, Sound::MARKED, Sound::MARKED, Sound::MARKED, Sound::MARKED};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(Sample(i).state, expectedStates[i]) << i;
    // What the new level asks for again survives.
    for (int i : {1, 3, 4})
        EXPECT_EQ(m_sound->LoadSample(names[i], false, false), i);
    m_sound->PurgeUnused();
    for (int i = 0; i < 6; ++i)
    {
        const bool freed = i == 2 || i == 5;
        EXPECT_EQ(Sample(i).sample == nullptr, freed) << i;
        EXPECT_EQ(Sample(i).name.IsEmpty(), freed) << i;
    }
    EXPECT_EQ(Vandrel::Sound::GetSamples().size(), 6u);
    EXPECT_FALSE(FSOUND_IsPlaying(playing5));
    EXPECT_NE(Stream(music).stream, nullptr);
    EXPECT_EQ(Stream(other).stream, nullptr);
    EXPECT_EQ(FsoundTestLiveSamples(), 4);
    EXPECT_EQ(FsoundTestLiveStreams(), 1);
    // The freed numbers go to the next new names, in order.
    EXPECT_EQ(m_sound->LoadSample("Sounds/a.wav", false, false), 4);
    EXPECT_EQ(m_sound->LoadSample("Sounds/new1.wav", false, false), 2);
    EXPECT_EQ(m_sound->LoadSample("Sounds/new2.wav", false, false), 5);
    EXPECT_EQ(m_sound->LoadSample("Sounds/new3.wav", false, false), 6);
    // A load without keep lowers a kept record.
    EXPECT_EQ(m_sound->LoadSample(names[0], false, false), 0);
    EXPECT_EQ(Sample(0).state, Sound::IN_USE);
}

TEST_F(SoundSystem, EachReloadOfALevelLeavesOneLoopOfEachOfItsPointSounds)
{
    // The channels that play a looping sound, by bare index (each names its channel whatever it plays).
    const auto loopsPlaying = [] {
        int n = 0;
        for (int i = 0; i < 32; ++i)
        {
            FsoundTestChannel c{};
            if (FsoundTestGetChannel(i, &c) && c.playing && c.looping)
                ++n;
        }
        return n;
    };
    // A sound of the game's own, kept and playing once across the level changes.
    const int kept = m_sound->LoadSample("Music/a.wav", true, true);
    m_sound->PlaySound(kept, 255, nullptr);
    const int keptChannel = Sample(kept).channel;
    // A level's load as the engine runs it: mark, the level's ambient sounds, purge.
    const auto loadLevel = [&] {
        m_sound->MarkUnused();
        const int hum = m_sound->LoadSample("Sounds/loop.wav", false, false);
        m_sound->PlaySoundAt(hum, 100, 10, 0, 10);
        const int chime = m_sound->LoadSample("Sounds/chimes.wav", false, false);
        m_sound->PlaySoundAt(chime, 100, 60, 0, 10);
        m_sound->PurgeUnused();
        Frame(0.01f);
        return std::pair<int, int>(hum, chime);
    };
    const auto first = loadLevel();
    for (int reload = 1; reload <= 2; ++reload)
    {
        SCOPED_TRACE(reload);
        const auto again = loadLevel();
        EXPECT_EQ(again, first) << "the samples were kept through the level change";
        EXPECT_EQ(loopsPlaying(), 2);
        EXPECT_TRUE(FSOUND_IsPlaying(Sample(again.first).channel));
        EXPECT_TRUE(FSOUND_IsPlaying(Sample(again.second).channel));
    }
    EXPECT_TRUE(FSOUND_IsPlaying(keptChannel)) << "only the loops played at points end";
    // Another level without them: nothing of theirs plays on.
    m_sound->MarkUnused();
    m_sound->PurgeUnused();
    EXPECT_EQ(loopsPlaying(), 0);
}

TEST_F(SoundSystem, APurgedMusicStreamIsNoLongerCurrentOrPending)
{
    // Current music purged: no later fade reaches the closed stream.
    const int a = m_sound->LoadStream("Music/a.wav", true, false);
    m_sound->PlayStream(a);
    Frame(0.06f);
    m_sound->MarkUnused();
    m_sound->PurgeUnused();
    EXPECT_EQ(m_sound->GetMusicChannel(), -1);
    m_sound->SetVolume(10.0f, 1);
    EXPECT_NO_THROW(for (int i = 0; i < 5; ++i) Frame(0.06f));

    // Pending music purged: the current one plays on.
    const int kept = m_sound->LoadStream("Music/a.wav", true, true);
    const int next = m_sound->LoadStream("Music/b.wav", true, false);
    m_sound->SetFadeTime(0.0f);
    m_sound->PlayStream(kept);
    Frame(0.06f);
    m_sound->SetFadeTime(1.0f);
    m_sound->PlayStream(next);
    ASSERT_TRUE(m_sound->IsCrossFadePending());
    m_sound->MarkUnused();
    m_sound->PurgeUnused();
    EXPECT_FALSE(m_sound->IsCrossFadePending());
    const int channel = m_sound->GetMusicChannel();
    EXPECT_NO_THROW(for (int i = 0; i < 5; ++i) Frame(0.06f));
    EXPECT_EQ(m_sound->GetMusicChannel(), channel);
    EXPECT_TRUE(FSOUND_IsPlaying(channel));

    // Current purged while a kept one waits: the waiting one starts at once.
    const int first = m_sound->LoadStream("Music/b.wav", true, false);
    m_sound->SetFadeTime(0.0f);
    m_sound->PlayStream(first);
    Frame(0.06f);
    m_sound->PlayStream(kept);
    ASSERT_TRUE(m_sound->IsCrossFadePending());
    m_sound->MarkUnused();
    m_sound->PurgeUnused();
    EXPECT_FALSE(m_sound->IsCrossFadePending());
    EXPECT_EQ(Stream(kept).channel, m_sound->GetMusicChannel());
    EXPECT_TRUE(FSOUND_IsPlaying(m_sound->GetMusicChannel()));
}

TEST_F(SoundSystem, WithoutAFreeChannelTheSoundIsNotPlayedAndALineSaysWhy)
{
    const int loop = m_sound->LoadSample("Sounds/loop.wav", false, false);
    // Every channel busy with a sound the new one may not take.
    for (int i = 0; i < 32; ++i)
    {
        const int channel = FSOUND_PlaySound(FSOUND_FREE, Sample(loop).sample);
        ASSERT_NE(channel, -1);
        FSOUND_SetPriority(channel, 255);
    }
    TestSupport::CerrCapture err;
    m_sound->PlaySound(loop, 255, nullptr);
    m_sound->PlaySoundAt(loop, 255, 0, 0, 0);
    EXPECT_EQ(Sample(loop).channel, -1);
    EXPECT_EQ(err.Text(), "FSOUND_PlaySound failed: Failed to allocate a new channel\n"
                          "FSOUND_PlaySound failed: Failed to allocate a new channel\n");
}

TEST_F(SoundSystem, AFailedLibraryCallRaisesItsTextAndCode)
{
    TestSupport::CerrCapture err;
    try
    {
        m_sound->PauseStream(true);   // no music channel
        FAIL() << "nothing raised";
    }
    catch (const Vandrel::FmodException& e)
    {
        const std::string text = e.what();
        EXPECT_EQ(e.GetCode(), FMOD_ERR_INVALID_PARAM);
        EXPECT_EQ(text.find("\nFMOD method failed in "), 0u) << text;
        EXPECT_NE(text.find("Sound.cpp("), std::string::npos) << text;
        EXPECT_EQ(text.substr(text.rfind('\n') + 1), "An invalid parameter was passed to this function");
    }
    EXPECT_EQ(err.Text().find("\nFMOD method failed in "), 0u);
}

TEST_F(SoundSystem, TheFileCallbacksReuseFreedHandles)
{
    const unsigned first = Sound::OpenCallback("Sounds/hit.wav");
    EXPECT_EQ(first, 1u);
    Sound::CloseCallback(first);
    EXPECT_EQ(Sound::OpenCallback("Sounds/hit.wav"), 1u);
    const unsigned second = Sound::OpenCallback("Sounds/chimes.wav");
    EXPECT_EQ(second, 2u);
    Sound::CloseCallback(1);
    EXPECT_EQ(Sound::OpenCallback("Sounds/stereo.wav"), 1u);
    // Read, seek and tell go to the file; seek always answers 1.
    char riff[4] = {};
    EXPECT_EQ(Sound::ReadCallback(riff, 4, second), 4);
    EXPECT_EQ(std::string(riff, 4), "RIFF");
    EXPECT_EQ(Sound::TellCallback(second), 4);
    EXPECT_EQ(Sound::SeekCallback(second, 8, 0), 1);
    EXPECT_EQ(Sound::ReadCallback(riff, 4, second), 4);
    EXPECT_EQ(std::string(riff, 4), "WAVE");
    EXPECT_EQ(Sound::SeekCallback(second, -4, 2), 1);
    EXPECT_EQ(Sound::TellCallback(second), int(ReadFileBytes(m_data / "Sounds/chimes.wav").size()) - 4);
    Sound::CloseCallback(1);
    Sound::CloseCallback(second);
}

TEST_F(SoundSystem, SeeksThroughTheCallbacksAreHeldToTheFileAndReachItsEnd)
{
    // A zipped file is read from memory, which takes seek targets inside the file only.
    const std::string bytes = ReadFileBytes(m_data / "Sounds/chimes.wav");
    {
        ZipWriter zip(m_data / "sounds.zip");
        zip.Add("Zipped/chimes.wav", bytes);
    }
    Vandrel::g_FileSystem->AddArchive((m_data / "sounds.zip").c_str());
    const unsigned handle = Sound::OpenCallback("Zipped/chimes.wav");
    const int size = int(bytes.size());
    struct Case
    {
        int position;
        signed char mode;
        int expected;
    };
    const Case cases[] = {
        {0, 2, size}, {10, 0, 10}, {-3, 1, 7}, {-20, 1, 0}, {size + 5, 0, size}, {4, 2, size}, {-8, 2, size - 8},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Sound::SeekCallback(handle, c.position, c.mode), 1);
        EXPECT_EQ(Sound::TellCallback(handle), c.expected) << c.position << " from " << int(c.mode);
    }
    char tail[16] = {};
    EXPECT_EQ(Sound::ReadCallback(tail, 16, handle), 8);
    EXPECT_EQ(std::string(tail, 8), bytes.substr(bytes.size() - 8));
    Sound::SeekCallback(handle, 0, 2);
    EXPECT_EQ(Sound::ReadCallback(tail, 16, handle), 0);
    Sound::CloseCallback(handle);

    // The sound library finds a zipped sound's length through such seeks.
    EXPECT_EQ(m_sound->LoadSample("Zipped/chimes.wav", false, false), 0);
    EXPECT_EQ(FsoundTestSampleFrames(Sample(0).sample), 6615);
}

    // Starts the sound system where OpenAL has no output to open; exits 3 with the text raised.
    [[noreturn]] void StartWithoutOutput()
    {
        setenv("ALSOFT_DRIVERS", "no-such-output", 1);
        try
        {
            const int volumes[2] = {255, 255};
            Sound sound(nullptr, 0u, volumes);
        }
        catch (const std::exception& e)
        {
            std::fprintf(stderr, "[%s]", e.what());
            std::exit(3);
        }
        std::exit(0);
    }

TEST(SoundPresence, WithoutTheOutputStartUpEndsWithThreeLines)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(StartWithoutOutput(), ::testing::ExitedWithCode(3),
                "\\[Failed to load FMOD\\.\nIs fmod\\.dll present in the game directory\\?\nExpression 'lib' failed in "
                "[^\n]*Sound\\.cpp\\([0-9]+\\)\\]");
}
}  // namespace

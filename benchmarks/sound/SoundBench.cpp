// The sound system's cost per frame with 32 looping 3D sounds and the level music, and the cost of
// decoding the music, on the null output: run build/<config>/benchmarks/bench_sound.
#include "SoundFixture.h"

#include "filesystem/FileSystem.h"
#include "sound/Sound.h"
#include "world/BspLevel.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

using namespace Vandrel;

namespace
{
    // Times the sound system's update per frame and the full decoding of the music. Both
    // benchmarks first make a Data, which writes 32 tones to a scratch directory and sets up
    // g_FileSystem over it and the built content. The update runs through a Sound object; the
    // decoding calls FSOUND directly with Sound's static file callbacks.
    const char* const kMusic = "Music/metal madness mix.mp3";

    // 32 sounds of their own, then the built data with its archive, where the music is.
    struct Data
    {
        // As a member it is destroyed after the destructor's body, so the file system is deleted
        // before the scratch directory goes.
        ScratchDir sounds;
        Data()
        {
            // The tones run from 200 for the first file to 820 for the last, so no two files are
            // alike.
            for (int i = 0; i < 32; ++i)
                sounds.Write("Sounds/bench" + std::to_string(i) + ".wav",
                             WavFiles::WriteWav(WavFiles::Tone(200.0 + 20 * i, 1.0, 22050, 1), 22050, 1));
            g_FileSystem = new FileSystem();
            g_FileSystem->AddArchive(sounds.Path().c_str());
            g_FileSystem->AddArchive((std::string(VANDREL_BIN_DIR) + "/Data").c_str());
            g_FileSystem->AddArchive((std::string(VANDREL_BIN_DIR) + "/Data/data.qjv").c_str());
        }
        ~Data()
        {
            delete g_FileSystem;
            g_FileSystem = nullptr;
        }
    };

    void BM_UpdateWith32ThreeDSoundsAndMusic(benchmark::State& state)
    {
        Data data;
        const std::vector<uint8_t> bytes = SoundTest::ThreeRoomsLevel();
        BspLevel level;
        level.LoadFromMemory("maps/rooms.bsp", bytes.data(), bytes.size());
        const int volumes[2] = {255, 255};
        // Declared after data and level, so it is destroyed before the level it is given and
        // before the file system.
        Sound sound(nullptr, 0u, volumes);
        sound.SetHearingLevel(&level);
        sound.PlayStream(sound.LoadStream(kMusic, true, false));
        for (int i = 0; i < 32; ++i)
        {
            // Spread over the three rooms.
            const int sample = sound.LoadSample(("Sounds/bench" + std::to_string(i) + ".wav").c_str(), false, false);
            // x runs from -150 to 160 while y cycles through 0 to 80: sound 31 is at (160, 20,
            // 40).
            sound.PlaySoundAt(sample, 255, float(-150 + 10 * i), float(i % 5) * 20.0f, 40.0f);
        }
        // Counted before the timed loop, so the counter tells how many sounds started; the music
        // is checked after the loop.
        int playing = 0;
        for (const Sound::SampleRecord& record : Sound::GetSamples())
            playing += FSOUND_IsPlaying(record.channel) ? 1 : 0;
        float t = 0;
        for (auto _ : state)
        {
            t += 0.01f;
            // The listener sweeps between -100 and 100 on x, one full swing in about 628
            // iterations, so its distance to the sounds keeps changing.
            const D3DXVECTOR3 position(100.0f * std::sin(t), 0.0f, 40.0f), velocity(1, 0, 0), forward(1, 0, 0), up(0, 0, 1);
            sound.Update(0.01f, &position, &velocity, &forward, &up);
        }
        state.counters["sounds_playing"] = playing;
        state.counters["music_playing"] = FSOUND_IsPlaying(sound.GetMusicChannel()) ? 1 : 0;
    }
    BENCHMARK(BM_UpdateWith32ThreeDSoundsAndMusic)->Unit(benchmark::kMicrosecond);

    // The whole music file decoded through the file callbacks, as a stream decodes it while it plays.
    void BM_DecodeTheMusic(benchmark::State& state)
    {
        Data data;
        // There is no Sound object here, so the callbacks are installed by hand, before the load
        // that needs them to open the music.
        FSOUND_File_SetCallbacks(Sound::OpenCallback, Sound::CloseCallback, Sound::ReadCallback, Sound::SeekCallback,
                                 Sound::TellCallback);
        FSOUND_Init(44100, 32, 0);
        double seconds = 0;
        for (auto _ : state)
        {
            FSOUND_SAMPLE* sample = FSOUND_Sample_Load(FSOUND_UNMANAGED, kMusic, FSOUND_HW2D, 0, 0);
            if (!sample)
            {
                state.SkipWithError("the music did not decode");
                break;
            }
            seconds = double(FsoundTestSampleFrames(sample)) / FsoundTestSampleRate(sample);
            // Freed within the iteration, so decoded copies do not pile up; the time includes the
            // release.
            FSOUND_Sample_Free(sample);
        }
        FSOUND_Close();
        state.counters["music_seconds"] = seconds;
        // Total audio decoded over the measured time: a 180 s track decoded 5 times in 2 s gives
        // 450.
        state.counters["audio_seconds_per_second"] =
            benchmark::Counter(seconds * double(state.iterations()), benchmark::Counter::kIsRate);
    }
    BENCHMARK(BM_DecodeTheMusic)->Unit(benchmark::kMillisecond);
}

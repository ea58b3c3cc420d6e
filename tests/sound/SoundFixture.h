// A sound system over a scratch data directory on the null output, with the world tests' level of
// three rooms: cluster A for x < 0, B for x in [0, 100), C from x = 100 (z > 0); B cannot hear C.
#pragma once

#include "Levels.h"
#include "SoundTestSupport.h"
#include "StreamCapture.h"
#include "filesystem/FileSystem.h"
#include "platform/fmod_test.h"
#include "sound/Sound.h"
#include "world/BspLevel.h"

#include <gtest/gtest.h>

#include <memory>

namespace SoundTest
{
    inline std::vector<uint8_t> ThreeRoomsLevel() { return WorldTest::ThreeRooms().Write(); }

    class SoundFixture : public ::testing::Test
    {
    protected:
        // Tones of their own pitch, so a capture tells them apart.
        static constexpr double CHIMES_HZ = 660, HIT_HZ = 440, MUSIC_A_HZ = 330, MUSIC_B_HZ = 1320;

        void SetUp() override
        {
            m_data.Write("Sounds/chimes.wav", WavFiles::WriteWav(WavFiles::Tone(CHIMES_HZ, 0.3, 22050, 1), 22050, 1));
            m_data.Write("Sounds/hit.wav", WavFiles::WriteWav(WavFiles::Tone(HIT_HZ, 0.4, 44100, 1), 44100, 1));
            m_data.Write("Sounds/stereo.wav", WavFiles::WriteWav(WavFiles::Tone(HIT_HZ, 0.4, 44100, 2), 44100, 2));
            m_data.Write("Sounds/loop.wav", WavFiles::WriteWav(WavFiles::Tone(HIT_HZ, 3.0, 44100, 1), 44100, 1));
            m_data.Write("Music/a.wav", WavFiles::WriteWav(WavFiles::Tone(MUSIC_A_HZ, 6.0, 44100, 2), 44100, 2));
            m_data.Write("Music/b.wav", WavFiles::WriteWav(WavFiles::Tone(MUSIC_B_HZ, 6.0, 44100, 2), 44100, 2));
            m_data.Write("Music/metal madness mix.mp3", WavFiles::WriteWav(WavFiles::Tone(MUSIC_A_HZ, 6.0, 44100, 2), 44100, 2));
            Vandrel::g_FileSystem = new Vandrel::FileSystem();
            Vandrel::g_FileSystem->AddArchive(m_data.Path().c_str());
            const std::vector<uint8_t> level = ThreeRoomsLevel();
            m_level.LoadFromMemory("maps/rooms.bsp", level.data(), level.size());
            const int volumes[2] = {m_sfx, m_music};
            m_sound = std::make_unique<Vandrel::Sound>(nullptr, 0u, volumes);
            m_sound->SetHearingLevel(&m_level);
        }

        void TearDown() override
        {
            m_sound.reset();
            delete Vandrel::g_FileSystem;
            Vandrel::g_FileSystem = nullptr;
        }

        // One frame with the listener at p (world axes), facing +x.
        void Frame(float dt, const D3DXVECTOR3& p = D3DXVECTOR3(50, 0, 10))
        {
            const D3DXVECTOR3 v(0, 0, 0), f(1, 0, 0), u(0, 0, 1);
            m_sound->Update(dt, &p, &v, &f, &u);
        }

        static FsoundTestChannel Channel(int handle)
        {
            FsoundTestChannel c{};
            EXPECT_TRUE(FsoundTestGetChannel(handle, &c)) << handle;
            return c;
        }

        const Vandrel::Sound::SampleRecord& Sample(int i) const { return Vandrel::Sound::GetSamples()[size_t(i)]; }
        const Vandrel::Sound::StreamRecord& Stream(int i) const { return Vandrel::Sound::GetStreams()[size_t(i)]; }

        int m_sfx = 255, m_music = 255;
        ScratchDir m_data;
        Vandrel::BspLevel m_level;
        std::unique_ptr<Vandrel::Sound> m_sound;
    };
}

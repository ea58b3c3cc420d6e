// The sound system's output written to a WAV file by OpenAL's wave writer, then read back: what
// was played is there, a muted 3D sound is silence until it can be heard, and a cross-fade lowers
// one music and raises the next.
#include "SoundFixture.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

using namespace SoundTest;
using WavFiles::Rms;
using WavFiles::ToneLevel;

namespace
{
    // The wave writer for this whole program, set before OpenAL reads its configuration; the
    // capture file is rewritten each time the output opens.
    struct WaveOutput
    {
        std::string dir, capture;
        WaveOutput()
        {
            dir = (std::filesystem::temp_directory_path() / ("vandrel-capture-" + std::to_string(getpid()))).string();
            std::filesystem::create_directories(dir);
            capture = dir + "/capture.wav";
            std::ofstream(dir + "/alsoft.conf") << "[general]\nfrequency = 44100\nchannels = stereo\n"
                                                   "sample-type = int16\n[wave]\nfile = "
                                                << capture << "\n";
            setenv("ALSOFT_CONF", (dir + "/alsoft.conf").c_str(), 1);
            setenv("ALSOFT_DRIVERS", "wave", 1);
        }
        ~WaveOutput()
        {
            std::error_code ignored;
            std::filesystem::remove_all(dir, ignored);
        }
    };
    WaveOutput g_output;

    class WaveCapture : public SoundFixture
    {
    protected:
        // Frames until the output holds 'seconds' more of sound, the listener where 'listener' says
        // at each point of them. The written output is the clock: a busy machine may run the writer
        // late, and the frames then wait for it instead of running ahead of what is heard.
        template <typename Listener>
        void Run(double seconds, Listener listener)
        {
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            const size_t first = WrittenFrames();
            double last = 0;
            for (;;)
            {
                const double t = double(WrittenFrames() - first) / 44100.0;
                if (t > seconds)
                    break;
                if (std::chrono::steady_clock::now() > giveUp)
                {
                    ADD_FAILURE() << "the output stopped at " << t << " s";
                    break;
                }
                Frame(float(t - last), listener(t));
                last = t;
                std::this_thread::yield();
            }
        }

        // The frames the wave writer has put in the file so far; its header is completed only when
        // the output closes, so the count comes from the file's size past the data chunk's start.
        static size_t WrittenFrames()
        {
            std::error_code error;
            const auto size = std::filesystem::file_size(g_output.capture, error);
            if (error)
                return 0;
            std::ifstream in(g_output.capture, std::ios::binary);
            std::string head(256, '\0');
            in.read(head.data(), std::streamsize(head.size()));
            head.resize(size_t(in.gcount()));
            const size_t data = head.find("data");
            if (data == std::string::npos || size < data + 8)
                return 0;
            return size_t(size - (data + 8)) / 4;   // 16-bit stereo
        }

        void Run(double seconds)
        {
            Run(seconds, [](double) { return D3DXVECTOR3(50, 0, 10); });
        }

        // Ends the output, which completes the file, and reads it.
        WavFiles::Wav Captured()
        {
            m_sound.reset();
            std::ifstream in(g_output.capture, std::ios::binary);
            const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            WavFiles::Wav w = WavFiles::ReadWav(bytes);
            EXPECT_EQ(w.rate, 44100u);
            EXPECT_EQ(w.channels, 2u);
            return w;
        }

        static size_t At(const WavFiles::Wav& w, double seconds) { return size_t(seconds * w.rate); }

        // The tone's level in each tenth of a second from 'from' on. The output starts when the
        // system does, so the tests find where the sound begins instead of assuming it.
        static std::vector<double> Levels(const WavFiles::Wav& w, double hertz, double from)
        {
            std::vector<double> levels;
            for (double t = from; At(w, t + 0.1) <= Frames(w); t += 0.1)
                levels.push_back(ToneLevel(w, hertz, At(w, t), At(w, t + 0.1)));
            return levels;
        }

        // A busy machine may starve the frames now and then; the middle value speaks for most of them.
        static double Median(std::vector<double>::const_iterator first, std::vector<double>::const_iterator last)
        {
            std::vector<double> v(first, last);
            if (v.empty())
                return 0;
            std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
            return v[v.size() / 2];
        }

        // The start of the first tenth of a second that is not silence.
        static double Onset(const WavFiles::Wav& w)
        {
            for (double t = 0; At(w, t + 0.1) <= Frames(w); t += 0.1)
                if (Rms(w, At(w, t), At(w, t + 0.1)) > 200.0)
                    return t;
            ADD_FAILURE() << "the whole output is silence";
            return 0;
        }
        static size_t Frames(const WavFiles::Wav& w) { return w.samples.size() / w.channels; }
    };

TEST_F(WaveCapture, APlayedHitSoundAndTheMusicAreInTheOutput)
{
    const int hit = m_sound->LoadSample("Sounds/hit.wav", false, false);
    const int music = m_sound->LoadStream("Music/a.wav", true, false);
    m_sound->PlaySound(hit, 255, nullptr);   // at the origin, in cluster B with the listener
    m_sound->PlayStream(music);
    Run(1.2);
    const WavFiles::Wav w = Captured();
    const double onset = Onset(w);
    ASSERT_GT(Frames(w), At(w, onset + 1.0));
    // Both tones, and nothing at a pitch nobody played.
    const std::vector<double> hitLevel = Levels(w, HIT_HZ, onset), musicLevel = Levels(w, MUSIC_A_HZ, onset),
                              nobody = Levels(w, MUSIC_B_HZ, onset);
    EXPECT_GT(*std::max_element(hitLevel.begin(), hitLevel.begin() + 4), 3000.0);
    EXPECT_LT(Median(hitLevel.begin() + 6, hitLevel.end()), 100.0) << "the hit plays once";
    EXPECT_GT(Median(musicLevel.begin() + 2, musicLevel.end()), 5000.0);
    EXPECT_LT(*std::max_element(nobody.begin(), nobody.end()), 100.0);
}

TEST_F(WaveCapture, AThreeDSoundTheListenerCannotHearIsSilenceUntilItCan)
{
    const int loop = m_sound->LoadSample("Sounds/loop.wav", false, false);
    m_sound->PlaySoundAt(loop, 255, 150, 0, 10);   // in C
    // In B (which cannot hear C) for the first second, then in A.
    Run(2.0, [](double t) { return t < 1.0 ? D3DXVECTOR3(50, 0, 10) : D3DXVECTOR3(-50, 0, 10); });
    const WavFiles::Wav w = Captured();
    // In tenths of a second: a stretch of silence while muted (the sound starts before the first
    // frame mutes it, so a moment may sound first), then the sound once heard, to the end.
    ASSERT_GT(Frames(w), At(w, 1.9));
    std::vector<double> rms;
    for (double t = 0; At(w, t + 0.1) <= Frames(w); t += 0.1)
        rms.push_back(std::max(Rms(w, At(w, t), At(w, t + 0.1), 0), Rms(w, At(w, t), At(w, t + 0.1), 1)));
    size_t bestStart = 0, bestLength = 0;
    for (size_t i = 0; i < rms.size();)
    {
        size_t j = i;
        while (j < rms.size() && rms[j] < 1.0)
            ++j;
        if (j - i > bestLength)
        {
            bestStart = i;
            bestLength = j - i;
        }
        i = j + 1;
    }
    EXPECT_GE(bestLength, 6u) << "heard through the wall";
    size_t audible = 0;
    for (size_t i = bestStart + bestLength; i < rms.size(); ++i)
        audible += rms[i] > 50.0 ? 1 : 0;
    EXPECT_GE(audible, 6u) << "not heard once audible";
    EXPECT_GT(ToneLevel(w, HIT_HZ, Frames(w) - At(w, 0.5), Frames(w)), 50.0);
}

TEST_F(WaveCapture, ACrossFadeLowersOneMusicAndRaisesTheNext)
{
    const int a = m_sound->LoadStream("Music/a.wav", true, false);
    const int b = m_sound->LoadStream("Music/b.wav", true, false);
    m_sound->SetFadeTime(0.0f);
    m_sound->PlayStream(a);
    Run(0.5);
    m_sound->SetFadeTime(0.6f);
    m_sound->PlayStream(b);
    Run(2.5);
    const WavFiles::Wav w = Captured();
    const double onset = Onset(w);
    ASSERT_GT(Frames(w), At(w, onset + 2.2));
    // In windows of 0.1 s from where A starts: A alone at first, B alone at the end, and in between
    // A lowered in steps.
    const std::vector<double> levelA = Levels(w, MUSIC_A_HZ, onset), levelB = Levels(w, MUSIC_B_HZ, onset);
    const double fullA = Median(levelA.begin() + 1, levelA.begin() + 4);
    EXPECT_GT(fullA, 5000.0);
    EXPECT_LT(*std::max_element(levelB.begin(), levelB.begin() + 4), 100.0);
    EXPECT_GT(Median(levelB.end() - 4, levelB.end()), 5000.0);
    EXPECT_LT(Median(levelA.end() - 4, levelA.end()), 100.0);
    // The fade-out passes through partial volumes, and A is gone before B comes up.
    bool partial = false;
    for (size_t i = 4; i < levelA.size(); ++i)
        partial = partial || (levelA[i] > 0.2 * fullA && levelA[i] < 0.8 * fullA);
    EXPECT_TRUE(partial);
    size_t lastA = 0, firstB = levelB.size();
    for (size_t i = 0; i < levelA.size(); ++i)
    {
        if (levelA[i] > 0.05 * fullA)
            lastA = i;
        if (firstB == levelB.size() && levelB[i] > 0.05 * fullA)
            firstB = i;
    }
    EXPECT_LE(lastA, firstB + 1);
    EXPECT_GT(firstB, 4u);
}
}  // namespace

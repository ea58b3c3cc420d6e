// The real program with the real game plays the level music, read from inside "Data/data.qjv",
// through OpenAL: its wave-file output is not silence.
#include "EngineRun.h"
#include "GameClock.h"
#include "WavFiles.h"
#include "WindowShot.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cmath>
#include <filesystem>

using namespace EngineE2e;

namespace
{
    // Tenths of a second of 16-bit stereo at 44.1 kHz with both channels loud, in the data written
    // so far (the header's sizes are filled in only when the output closes).
    int LoudTenths(const std::string& bytes)
    {
        const size_t data = bytes.find("data");
        if (data == std::string::npos)
            return 0;
        const size_t first = data + 8, tenth = 4410;
        int loud = 0;
        for (size_t at = first; at + tenth * 4 <= bytes.size(); at += tenth * 4)
        {
            double sum[2] = {0, 0};
            for (size_t f = 0; f < tenth; ++f)
                for (int c = 0; c < 2; ++c)
                {
                    const size_t i = at + f * 4 + size_t(c) * 2;
                    const double v = int16_t(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8);
                    sum[c] += v * v;
                }
            loud += std::sqrt(sum[0] / tenth) > 500 && std::sqrt(sum[1] / tenth) > 500 ? 1 : 0;
        }
        return loud;
    }
}

TEST(SoundOutput, TheLevelMusicIsInTheProgramsOutput)
{
    TestSupport::OwnDisplay display;
    ASSERT_TRUE(display.Ready()) << "Xvfb did not start";
    ProgramSandbox box;
    ScratchDir sound;
    const std::string capture = sound / "capture.wav";
    sound.Write("alsoft.conf", "[general]\nfrequency = 44100\nchannels = stereo\nsample-type = int16\n[wave]\nfile = " +
                                   capture + "\n");
    const std::string frameTimes = sound / "frames.txt";
    ProgramRun run(box, {"/map", "newmap"},
                   {{"ALSOFT_DRIVERS", "wave"}, {"ALSOFT_CONF", sound / "alsoft.conf"}, {"VANDREL_FRAME_TIMES", frameTimes}});
    const std::string window = FindWindowOf(run.Pid(), "Vandrel");
    ASSERT_FALSE(window.empty()) << box.Log() << run.Output();
    RunCommand("xdotool windowfocus " + window);
    ASSERT_TRUE(run.WaitForLog("MainWindow activated")) << box.Log();

    // Two seconds of music written. The music plays on while the game runs, which a loaded
    // machine slows: the bound is the game's own time (a frame of a second or more counts one
    // step), and the wall clock's only for a game that stops.
    TestSupport::GameClock clock(frameTimes);
    constexpr unsigned long long kWithinSteps = 20 * TestSupport::GameClock::kStepsPerSecond;
    constexpr auto kStopped = std::chrono::seconds(300);
    const auto end = std::chrono::steady_clock::now() + kStopped;
    int loud = 0;
    while ((loud = LoudTenths(ReadFileBytes(capture))) < 20 && clock.Steps() < kWithinSteps && !run.Exited() &&
           std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_GE(loud, 20) << "loud tenths of a second after " << clock.Steps() << " steps of the game in "
                        << clock.Frames() << " frames, " << ReadFileBytes(capture).size() << " bytes written"
                        << (run.Exited() ? "; the program ended" : "") << "\n"
                        << box.Log();
    run.Signal(SIGTERM);
    ASSERT_EQ(run.WaitExit(), 0) << box.Log() << run.Output();

    const std::string log = box.Log();
    EXPECT_EQ(log.find("file not found"), std::string::npos) << log;
    const std::string bytes = ReadFileBytes(capture);
    const WavFiles::Wav w = WavFiles::ReadWav(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    const size_t frames = w.samples.size() / w.channels;
    // At least two seconds of music in both channels, from the level start until the frames end
    // at shutdown (the output runs on in silence until the sound system closes it).
    for (unsigned channel : {0u, 1u})
    {
        int loud = 0;
        for (size_t f = 0; f + w.rate / 10 <= frames; f += w.rate / 10)
            loud += WavFiles::Rms(w, f, f + w.rate / 10, channel) > 500.0 ? 1 : 0;
        EXPECT_GE(loud, 20) << "channel " << channel;
    }
}

TEST(SoundOutput, TheVolumesGoBackFromTheSoundSystemAndNothingIsWrittenWithoutIt)
{
    TestSupport::OwnDisplay display;
    ASSERT_TRUE(display.Ready()) << "Xvfb did not start";
    const std::string settings = "[Sound]\nSfxVolume=100\nMusicVolume=50\n";
    {
        ProgramSandbox box;
        box.WriteIni(settings);
        ProgramRun run(box);
        ASSERT_TRUE(run.WaitForLog("MainWindow activated")) << box.Log() << run.Output();
        run.Signal(SIGTERM);
        ASSERT_EQ(run.WaitExit(), 0);
        const std::string ini = box.Ini();
        EXPECT_NE(ini.find("[Sound]\nSfxVolume=100\nMusicVolume=50\n"), std::string::npos) << ini;
        EXPECT_NE(ini.find("[Graphics]\n"), std::string::npos) << ini;
    }
    {
        // No output to open: the start ends with the three lines, and the settings stay as they were.
        ProgramSandbox box;
        box.WriteIni(settings);
        ProgramRun run(box, {}, {{"ALSOFT_DRIVERS", "no-such-output"}});
        run.WaitExit();
        const std::string log = box.Log();
        EXPECT_NE(log.find("Failed to load FMOD.\nIs fmod.dll present in the game directory?\nExpression 'lib' failed in "),
                  std::string::npos)
            << log << run.Output();
        EXPECT_EQ(log.find("game loaded"), std::string::npos);
        EXPECT_EQ(box.Ini(), settings);
    }
}

TEST(SoundOutput, WithNoOutputNamedTheGameStartsWhereverTheDefaultOneCannotOpen)
{
    // No output named: the default one, or the silent one on a machine without an audio device.
    TestSupport::OwnDisplay display;
    ASSERT_TRUE(display.Ready()) << "Xvfb did not start";
    ProgramSandbox box;
    ProgramRun run(box, {}, {{"ALSOFT_DRIVERS", ""}});
    ASSERT_TRUE(run.WaitForLog("game loaded")) << box.Log() << run.Output();
    run.Signal(SIGTERM);
    ASSERT_EQ(run.WaitExit(), 0) << box.Log() << run.Output();
    EXPECT_EQ(box.Log().find("Failed to load FMOD."), std::string::npos) << box.Log();
}

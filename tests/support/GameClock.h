// The game's own clock as the real program reports it: the fixed steps of every frame it has drawn,
// read from the frame times it writes (VANDREL_FRAME_TIMES names the file, a line a frame:
// "<µs since the first frame> <frame µs> <fixed steps> <their µs>"). A wait on it spans time of
// the game, whatever the pace of the machine, where a wait on the wall clock would not.
//   GameClock clock(box.Session() + "/frames.txt");  // passed as VANDREL_FRAME_TIMES
//   clock.WaitForSteps(50, [&] { return !run.Exited(); });
#pragma once

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>

namespace TestSupport
{
    class GameClock
    {
    public:
        // The engine's fixed step is a hundredth of a second.
        static constexpr unsigned kStepsPerSecond = 100;

        explicit GameClock(std::string path) : m_path(std::move(path)) {}

        const std::string& Path() const { return m_path; }

        // The fixed steps of the frames written out so far (a line not yet ended is left out);
        // read on from where the last call stopped.
        unsigned long long Steps()
        {
            std::ifstream in(m_path, std::ios::binary);
            in.seekg(static_cast<std::streamoff>(m_read));
            std::string line;
            while (std::getline(in, line) && !in.eof())
            {
                m_read += line.size() + 1;
                std::istringstream fields(line);
                long long since = 0, frame = 0;
                unsigned long long count = 0;
                if (fields >> since >> frame >> count)
                    m_steps += count, ++m_frames;
            }
            return m_steps;
        }

        // The frames written out so far.
        unsigned long long Frames()
        {
            Steps();
            return m_frames;
        }

        // Waits until the game has drawn count more frames (of two, the second began after the
        // call, so it read the input given before the call); false as WaitForSteps.
        bool WaitForFrames(unsigned long long count, const std::function<bool()>& running, double seconds = 60.0)
        {
            return WaitUntil([&] { return Frames(); }, Frames() + count, running, seconds);
        }

        // Waits until the game has run count more fixed steps and drawn the frame after them;
        // false when running says the program has ended, or after seconds.
        bool WaitForSteps(unsigned long long count, const std::function<bool()>& running, double seconds = 60.0)
        {
            return WaitUntil([&] { return Steps(); }, Steps() + count, running, seconds);
        }

    private:
        bool WaitUntil(const std::function<unsigned long long()>& read, unsigned long long until,
                       const std::function<bool()>& running, double seconds)
        {
            const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
            while (read() < until)
            {
                if (!running() || std::chrono::steady_clock::now() > end)
                    return false;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            return true;
        }

        std::string m_path;
        size_t m_read = 0;   // bytes of whole lines read
        unsigned long long m_steps = 0;
        unsigned long long m_frames = 0;
    };
}

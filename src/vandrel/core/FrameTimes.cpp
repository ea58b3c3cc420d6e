/*
 * Times a frame from BeginFrame to EndFrame and adds up the stretches between BeginSteps and
 * EndSteps inside it. The constructor reads both environment variables once; with neither set, the
 * calls made during a frame do nothing.
 */
#include "FrameTimes.h"

#include <algorithm>
#include <cstdlib>
#include <thread>

namespace Vandrel
{
    namespace
    {
        long long Micros(std::chrono::steady_clock::duration d)
        {
            return std::chrono::duration_cast<std::chrono::microseconds>(d).count();
        }
    }

    FrameTimes::FrameTimes()
    {
        if (const char* path = std::getenv("VANDREL_FRAME_TIMES"); path && *path)
            m_file = std::fopen(path, "w");
        // Text that is not a number reads as 0, which leaves the minimum off; the clamp limits it
        // to one second.
        if (const char* ms = std::getenv("VANDREL_MIN_FRAME_MS"); ms && *ms)
            m_minFrame = std::chrono::milliseconds(std::clamp(std::atoi(ms), 0, 1000));
    }

    FrameTimes::~FrameTimes()
    {
        if (m_file)
            std::fclose(m_file);
    }

    void FrameTimes::BeginFrame()
    {
        if (m_file || m_minFrame.count())
            m_frame = Clock::now(), m_stepCount = 0, m_stepMicros = 0;
    }

    void FrameTimes::BeginSteps()
    {
        if (m_file)
            m_steps = Clock::now();
    }

    void FrameTimes::EndSteps(unsigned steps)
    {
        // Added, not assigned, so a frame may hold several pairs of BeginSteps and EndSteps;
        // BeginFrame clears the totals.
        if (m_file)
            m_stepCount += steps, m_stepMicros += Micros(Clock::now() - m_steps);
    }

    void FrameTimes::EndFrame()
    {
        // Sleeping before the end time is read counts the wait in the frame: with a minimum of 50
        // ms, 20 ms of work is recorded as about 50. A frame already past the minimum does not
        // wait.
        if (m_minFrame.count())
            std::this_thread::sleep_until(m_frame + m_minFrame);
        if (!m_file)
            return;
        const Clock::time_point now = Clock::now();
        if (!m_started)
        {
            m_started = true;
            // The end of the first frame is the zero point, so its own line starts with 0.
            m_first = now;
            const long long wall = std::chrono::duration_cast<std::chrono::microseconds>(
                                       std::chrono::system_clock::now().time_since_epoch())
                                       .count();
            std::fprintf(m_file, "first_frame %lld\n", wall);
        }
        std::fprintf(m_file, "%lld %lld %u %lld\n", Micros(now - m_first), Micros(now - m_frame), m_stepCount,
                     m_stepMicros);
        // Out as the frame ends, for a reader that follows the game's time.
        std::fflush(m_file);
    }
}

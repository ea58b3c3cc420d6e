// Durations of each frame and of its fixed steps for measuring, written only when the environment
// variable VANDREL_FRAME_TIMES names a file: a first line "first_frame <wall clock in µs since
// 1970>" once the first frame is drawn, then a line per frame: "<µs since the first frame> <frame
// µs> <fixed steps> <their µs>", each written out as its frame ends.
// For tests of slow machines, VANDREL_MIN_FRAME_MS makes every frame last at least that long.
#pragma once

#include <chrono>
#include <cstdio>

namespace Vandrel
{
    class FrameTimes
    {
    public:
        FrameTimes();
        ~FrameTimes();
        FrameTimes(const FrameTimes&) = delete;
        FrameTimes& operator=(const FrameTimes&) = delete;

        void BeginFrame();
        void BeginSteps();
        void EndSteps(unsigned steps);
        void EndFrame();

    private:
        using Clock = std::chrono::steady_clock;
        std::FILE* m_file = nullptr;
        Clock::duration m_minFrame{};
        Clock::time_point m_first, m_frame, m_steps;
        unsigned m_stepCount = 0;
        long long m_stepMicros = 0;
        bool m_started = false;
    };
}

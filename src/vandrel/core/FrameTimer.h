// The fixed-step frame timer over the performance counter: each Tick turns the time since the last
// one into whole steps and keeps the remainder for the next.
#pragma once

#include "platform/win32_system.h"

namespace Vandrel
{
    // The performance counter the timer reads; tests hand in their own.
    struct CounterSource
    {
        BOOL (*frequency)(LARGE_INTEGER* frequency);
        BOOL (*counter)(LARGE_INTEGER* count);
    };

    inline CounterSource SystemCounter()
    {
        return CounterSource{&QueryPerformanceFrequency, &QueryPerformanceCounter};
    }

    // The fixed step of the game update, the same constant the engine's timer is built with.
    constexpr float kFixedStep = 0.01f;

    class FrameTimer
    {
    public:
        explicit FrameTimer(float step, CounterSource source = SystemCounter());

        void Start();
        void Stop();
        bool IsStopped() const { return m_stopped; }
        // The whole-step time since the last Tick or Start, in seconds; 0 while stopped.
        float Tick();
        // The number of whole steps the last Tick counted.
        unsigned GetSteps() const { return m_steps; }

    private:
        LONGLONG Now() const;

        LONGLONG m_ticksPerSec;
        LONGLONG m_previous;
        LONGLONG m_last;
        LONGLONG m_ticksPerStep;
        LONGLONG m_accumulator;
        bool m_stopped;
        unsigned m_steps;
        CounterSource m_source;
    };

    // The number of fixed steps a frame runs: exactly the whole steps the timer counted, or one
    // single step after a stall of a second or more.
    inline unsigned FixedStepCount(float dt, unsigned countedSteps)
    {
        return dt >= 1.0f ? 1u : countedSteps;
    }
}

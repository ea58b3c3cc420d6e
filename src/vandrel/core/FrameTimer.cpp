/*
 * Turns counter readings into whole steps in integer ticks and converts to seconds only for the
 * result, so the carried remainder gathers no rounding error. Start takes the reading that the
 * next Tick measures from, which leaves out the time spent stopped; the remainder survives a Stop.
 */
#include "FrameTimer.h"

#include "Check.h"

namespace Vandrel
{
    FrameTimer::FrameTimer(float step, CounterSource source)
        : m_ticksPerSec(0), m_previous(0), m_last(0), m_ticksPerStep(0), m_accumulator(0), m_stopped(true),
          m_steps(0), m_source(source)
    {
        LARGE_INTEGER frequency;
        frequency.QuadPart = 0;
        m_source.frequency(&frequency);
        m_ticksPerSec = frequency.QuadPart;
        VCHECK(m_ticksPerSec != 0) << "Hardware does not support performance counter.";
        m_ticksPerStep = static_cast<LONGLONG>(m_ticksPerSec * step);
        // A counter slower than one tick per step still advances.
        if (m_ticksPerStep < 1)
            m_ticksPerStep = 1;
    }

    LONGLONG FrameTimer::Now() const
    {
        LARGE_INTEGER count;
        count.QuadPart = 0;
        m_source.counter(&count);
        return count.QuadPart;
    }

    void FrameTimer::Start()
    {
        m_last = Now();
        m_stopped = false;
    }

    void FrameTimer::Stop()
    {
        m_stopped = true;
    }

    float FrameTimer::Tick()
    {
        if (m_stopped)
            return 0.0f;
        const LONGLONG now = Now();
        m_accumulator += now - m_last;
        // Whole steps while more than one step is left: an accumulator of exactly one step waits.
        LONGLONG steps = 0;
        if (m_accumulator > m_ticksPerStep)
        {
            // With 100 ticks per step, 250 gives 249 / 100 = 2 steps and leaves 50, while exactly
            // 200 gives 199 / 100 = 1 step and leaves 100. After this branch the remainder is
            // between 1 and one full step.
            steps = (m_accumulator - 1) / m_ticksPerStep;
            m_accumulator -= steps * m_ticksPerStep;
        }
        m_previous = m_last;
        m_last = now;
        m_steps = static_cast<unsigned>(steps);
        return static_cast<float>(static_cast<double>(steps * m_ticksPerStep) / static_cast<double>(m_ticksPerSec));
    }
}

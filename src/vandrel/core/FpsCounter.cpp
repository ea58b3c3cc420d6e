/*
 * Keeps a sliding window of frame times: 0.5, 0.3 and 0.3 sum to 1.1, so 0.5 drops out and the
 * rate becomes 2 / 0.6, about 3.3.
 */
#include "FpsCounter.h"

namespace Vandrel
{
    void FpsCounter::Update(float dt)
    {
        m_sum += dt;
        m_frameTimes.push(dt);
        while (m_sum > 1.0f && !m_frameTimes.empty())
        {
            m_sum -= m_frameTimes.front();
            m_frameTimes.pop();
        }
        m_fps = m_sum >= 0.0001f ? static_cast<float>(m_frameTimes.size()) / m_sum : 0.0f;
    }
}

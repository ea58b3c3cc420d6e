// The frame rate over the last second of game time: frames in the window divided by the time the
// window covers.
#pragma once

#include <queue>

namespace Vandrel
{
    class FpsCounter
    {
    public:
        void Update(float dt);
        float GetFps() const { return m_fps; }

    private:
        std::queue<float> m_frameTimes;
        float m_sum = 0.0f;
        float m_fps = 0.0f;
    };
}

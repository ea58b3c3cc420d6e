/*
 * Checks that DrawPolyline draws one debug line for each consecutive pair of points, and a line
 * from the last point back to the first when closed is set and there are at least three.
 */
#include "FakeEngine.h"

#include "core/DrawPolyline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(DrawPolylineTest, JoinsConsecutivePointsAndClosesOnRequest)
{
    FakeEngine engine;
    engine.Install();
    const D3DXVECTOR3 a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
    const struct
    {
        std::vector<D3DXVECTOR3> points;
        bool closed;
        std::vector<std::string> lines;
    } cases[] = {
        {{a, b, c}, false, {"AddDebugLine 0,0,0 1,0,0 ff00ff00 0.5", "AddDebugLine 1,0,0 0,1,0 ff00ff00 0.5"}},
        {{a, b, c},
         true,
         {"AddDebugLine 0,0,0 1,0,0 ff00ff00 0.5", "AddDebugLine 1,0,0 0,1,0 ff00ff00 0.5",
          "AddDebugLine 0,1,0 0,0,0 ff00ff00 0.5"}},
        // Two points make one line, closed or not; fewer make none.
        {{a, b}, true, {"AddDebugLine 0,0,0 1,0,0 ff00ff00 0.5"}},
        {{a}, true, {}},
        {{}, true, {}},
    };
    for (const auto& c : cases)
    {
        // The whole log is compared, so it must hold just this case's lines, and in drawing order.
        engine.ClearCalls();
        DrawPolyline(c.points.data(), c.points.size(), 0xFF00FF00, 0.5f, c.closed);
        EXPECT_EQ(engine.calls, c.lines) << c.points.size() << (c.closed ? " closed" : " open");
    }
}

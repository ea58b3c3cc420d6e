// The objects a game makes through the engine, drawn by the real program in a demo level: a
// skinned character posed by an animation, lit from over the camera, that takes its next pose when
// its clock moves on; a tractor beam's spiral of point sprites and a swept trail; all of them still
// drawn after the level is loaded again while they live on.
#include "SceneWindow.h"

#include "platform/d3dx9math.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <string>

using namespace EngineE2e;

namespace
{
    // The start room of technologymap (floor at z 0) seen from its middle along +x.
    const char* kView = "200,320,48,340,320,32";
    const D3DXVECTOR3 kEye(200, 320, 48), kAt(340, 320, 32);

    struct Rect
    {
        int left = 640, top = 480, right = 0, bottom = 0;
        void Add(int x, int y)
        {
            left = std::min(left, x), top = std::min(top, y);
            right = std::max(right, x + 1), bottom = std::max(bottom, y + 1);
        }
        bool Holds(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
        Rect Grown(int by) const { return Rect{left - by, top - by, right + by, bottom + by}; }
        int Width() const { return right - left; }
        int Height() const { return bottom - top; }
    };

    // Where the stub's camera (60 degrees, 4 : 3, right-handed) puts a world point in the
    // 640 x 480 window.
    void Project(const D3DXVECTOR3& p, int* x, int* y)
    {
        D3DXMATRIX view, projection, both;
        const D3DXVECTOR3 up(0, 0, 1);
        D3DXMatrixLookAtRH(&view, &kEye, &kAt, &up);
        D3DXMatrixPerspectiveFovRH(&projection, 1.0471976f, 4.0f / 3.0f, 4.0f, 6000.0f);
        D3DXMatrixMultiply(&both, &view, &projection);
        D3DXVECTOR3 clip;
        D3DXVec3TransformCoord(&clip, &p, &both);
        *x = int(std::lround((clip.x + 1) * 320));
        *y = int(std::lround((1 - clip.y) * 240));
    }

    // The screen rectangle of a world box.
    Rect ProjectBox(const D3DXVECTOR3& mins, const D3DXVECTOR3& maxs)
    {
        Rect r;
        for (int corner = 0; corner < 8; ++corner)
        {
            const D3DXVECTOR3 p(corner & 1 ? maxs.x : mins.x, corner & 2 ? maxs.y : mins.y, corner & 4 ? maxs.z : mins.z);
            int x, y;
            Project(p, &x, &y);
            r.Add(x, y);
        }
        return r;
    }

    int ChannelDifference(const TestSupport::Image& a, const TestSupport::Image& b, int x, int y)
    {
        const unsigned char *p = a.At(x, y), *q = b.At(x, y);
        return std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]);
    }

    // The pixels where two shots differ, with their count and bounds.
    struct Mask
    {
        std::vector<bool> set;
        int count = 0;
        Rect bounds;
        bool At(int x, int y) const { return set[size_t(y) * 640 + x]; }
    };

    template <typename Test>
    Mask MaskOf(const TestSupport::Image& shot, Test differs)
    {
        Mask m;
        m.set.assign(640 * 480, false);
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                if (differs(shot, x, y))
                {
                    m.set[size_t(y) * 640 + x] = true;
                    ++m.count;
                    m.bounds.Add(x, y);
                }
        return m;
    }

    Mask Changed(const TestSupport::Image& shot, const TestSupport::Image& before)
    {
        return MaskOf(shot, [&](const TestSupport::Image& s, int x, int y) { return ChannelDifference(s, before, x, y) > 40; });
    }

    // The shirt: red, brighter than the brick behind it.
    bool Red(const unsigned char* p) { return p[0] > 50 && p[0] > 1.6 * p[1] && p[0] > 1.6 * p[2]; }

    class WorldObjectsView : public SceneWindowTest
    {
    protected:
        WorldObjectsView() : SceneWindowTest("stub_game_objects.so") {}

        // Shots until done says the picture is there and it stays as it is while the engine runs
        // half a second of its fixed steps (nothing moves any more, not just little between two
        // shots); the last.
        TestSupport::Image ShootUntilSettled(const std::function<bool(const TestSupport::Image&)>& done)
        {
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            TestSupport::Image before = ShootUntil(done);
            while (before.width == 640 && done(before))
            {
                if (!clock->WaitForSteps(TestSupport::GameClock::kStepsPerSecond / 2, [&] { return !run->Exited(); }))
                {
                    ADD_FAILURE() << "the engine ran no frames: " << box->Log();
                    break;
                }
                const TestSupport::Image after = ShootUntil(done);
                const bool same = after.width == before.width && Difference(after, before) < 0.5;
                before = after;
                if (same)
                    break;
                if (std::chrono::steady_clock::now() > end)
                {
                    ADD_FAILURE() << "the picture did not settle";
                    break;
                }
            }
            return before;
        }

        // The level from the view.
        TestSupport::Image SettledLevel()
        {
            return ShootUntilSettled([](const TestSupport::Image& i) { return MeanOf(i, 0, 0, 640, 480).Brightness() > 20; });
        }
    };
}

// The character stands in the middle of the picture facing the camera, its box centred 32 above
// the floor; the push kick starts in a guard and lifts the knee by 0.3 s.
TEST_F(WorldObjectsView, ACharacterIsDrawnPosedLitAndSolidAndTakesItsNextPose)
{
    Start({"/map", "technologymap", "/stub_view", kView});
    const TestSupport::Image room = SettledLevel();
    ASSERT_EQ(room.width, 640) << box->Log();

    Console({"stub_model male,340,320,32,-1,0,kick2"});
    const Rect around = ProjectBox(D3DXVECTOR3(310, 290, -2), D3DXVECTOR3(370, 350, 72));
    const auto posed = [&](const TestSupport::Image& i) { return Changed(i, room).count > 3000; };
    const TestSupport::Image first = ShootUntilSettled(posed);
    ASSERT_EQ(first.width, 640);
    const Mask figure = Changed(first, room);
    ASSERT_GT(figure.count, 3000) << box->Log();
    // All of it inside the box around the model, and as tall as a standing character.
    EXPECT_TRUE(around.Holds(figure.bounds.left, figure.bounds.top)) << figure.bounds.left << "," << figure.bounds.top;
    EXPECT_TRUE(around.Holds(figure.bounds.right - 1, figure.bounds.bottom - 1));
    int feetX, feetY, headX, headY;
    Project(D3DXVECTOR3(340, 320, 0), &feetX, &feetY);
    Project(D3DXVECTOR3(340, 320, 60), &headX, &headY);
    EXPECT_GT(figure.bounds.Height(), (feetY - headY) * 9 / 10);

    // Solid: the belly, below the guard, is covered and shows the red of the shirt.
    int bellyX, bellyY;
    Project(D3DXVECTOR3(340, 320, 40), &bellyX, &bellyY);
    for (int y = bellyY - 3; y <= bellyY + 3; ++y)
        for (int x = bellyX - 3; x <= bellyX + 3; ++x)
        {
            ASSERT_TRUE(figure.At(x, y)) << "a hole at " << x << "," << y;
            ASSERT_TRUE(Red(first.At(x, y))) << x << "," << y << ": " << int(first.At(x, y)[0]) << " " << int(first.At(x, y)[1]) << " " << int(first.At(x, y)[2]);
        }
    // Lit from over the camera: across the face the skin is brightest in the middle, which faces
    // the camera, and darker at the sides, which turn away from the light.
    int faceX, faceY;
    Project(D3DXVECTOR3(340, 320, 59), &faceX, &faceY);
    const auto skin = [&](int x) {
        const unsigned char* p = first.At(x, faceY);
        return figure.At(x, faceY) && p[0] > 40 && p[0] >= p[1] && p[1] >= p[2] && !Red(p);
    };
    ASSERT_TRUE(skin(faceX)) << faceX << "," << faceY;
    int left = faceX, right = faceX;
    while (skin(left - 1))
        --left;
    while (skin(right + 1))
        ++right;
    ASSERT_GT(right - left, 12);
    const int third = (right - left + 1) / 3;
    const double middle = MeanOf(first, left + third, faceY, right + 1 - third, faceY + 1).r;
    const double leftSide = MeanOf(first, left, faceY, left + 2, faceY + 1).r;
    const double rightSide = MeanOf(first, right - 1, faceY, right + 1, faceY + 1).r;
    EXPECT_GT(middle, 1.2 * leftSide) << "the left side against the middle";
    EXPECT_GT(middle, 1.2 * rightSide) << "the right side against the middle";
    EXPECT_GT(middle, 80.0);

    // A third of a second later the figure has moved, and is still all there.
    Console({"stub_advance 0.3"});
    const auto moved = [&](const TestSupport::Image& i) { return Changed(i, first).count > 500; };
    const TestSupport::Image second = ShootUntilSettled(moved);
    ASSERT_EQ(second.width, 640);
    const Mask motion = Changed(second, first);
    EXPECT_GT(motion.count, 500);
    EXPECT_TRUE(around.Holds(motion.bounds.left, motion.bounds.top));
    EXPECT_TRUE(around.Holds(motion.bounds.right - 1, motion.bounds.bottom - 1));
    EXPECT_GT(Changed(second, room).count, 3000);
    EXPECT_NE(box->Log().find("stub: advance 0.3"), std::string::npos);

    // The level loaded again under the living model: it is drawn as before.
    Console({"map technologymap"});
    const auto again = [&](const TestSupport::Image& i) { return Difference(i, second) < 1.0; };
    const TestSupport::Image reloaded = ShootUntil(again);
    ASSERT_EQ(reloaded.width, 640);
    EXPECT_TRUE(again(reloaded)) << Difference(reloaded, second);
    const std::string log = box->Log();
    EXPECT_NE(log.find("stub: level loaded", log.find("stub: level loaded") + 1), std::string::npos) << log;
}

// The beam stands right of the middle, the trail sweeps a quarter circle to the left of it.
TEST_F(WorldObjectsView, ASpiralAndATrailAreDrawnWhereTheyStand)
{
    Start({"/map", "technologymap", "/stub_view", kView});
    const TestSupport::Image room = SettledLevel();
    ASSERT_EQ(room.width, 640) << box->Log();

    Console({"stub_spiral 380,230,0", "stub_trail 330,380,10,c000ffff"});
    // Additive yellow: red and green rise, blue much less.
    const auto glow = [&](const TestSupport::Image& s, int x, int y) {
        const unsigned char *p = s.At(x, y), *q = room.At(x, y);
        const int r = p[0] - q[0], g = p[1] - q[1], b = p[2] - q[2];
        return r > 40 && g > 40 && b < std::max(r, g) / 2;
    };
    // The beam: its particles keep within 24 of its axis and rise from 5 to 133; a sprite reaches
    // at most 32 pixels from its particle.
    const Rect beam = ProjectBox(D3DXVECTOR3(356, 206, 5), D3DXVECTOR3(404, 254, 133)).Grown(32);
    const auto shining = [&](const TestSupport::Image& i) { return MaskOf(i, glow).count > 3000; };
    const TestSupport::Image lit = ShootUntil(shining);
    ASSERT_EQ(lit.width, 640);
    const Mask spiral = MaskOf(lit, glow);
    ASSERT_GT(spiral.count, 3000) << box->Log();
    int outside = 0, upper = 0;
    const int middleY = (spiral.bounds.top + spiral.bounds.bottom) / 2;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            if (spiral.At(x, y))
            {
                outside += !beam.Holds(x, y);
                upper += y < middleY;
            }
    EXPECT_LT(outside, 20) << "glow outside the beam";
    // A column rising along the axis, glowing over its whole height.
    EXPECT_GT(spiral.bounds.Height(), 3 * spiral.bounds.Width() / 2);
    EXPECT_GT(upper, spiral.count / 5);
    EXPECT_LT(upper, spiral.count * 4 / 5);

    // The ribbon stands 30 from its centre, from 10 to 50 high: three quarters cyan on the wall
    // behind it; above it the wall is untouched.
    for (const float degrees : {10.0f, 45.0f, 80.0f})
    {
        SCOPED_TRACE(degrees);
        const float a = degrees * 3.14159265f / 180.0f;
        int x, y, aboveX, aboveY;
        Project(D3DXVECTOR3(330 + 30 * std::cos(a), 380 + 30 * std::sin(a), 30), &x, &y);
        const unsigned char* p = lit.At(x, y);
        EXPECT_GT(p[1], 170);
        EXPECT_GT(p[2], 170);
        EXPECT_LT(p[0], 100);
        Project(D3DXVECTOR3(330 + 30 * std::cos(a), 380 + 30 * std::sin(a), 62), &aboveX, &aboveY);
        EXPECT_LT(ChannelDifference(lit, room, aboveX, aboveY), 20);
    }

    // The level loaded again while both live on: the beam still glows in its place, the ribbon
    // still stands.
    Console({"map technologymap"});
    const std::string loaded = "stub: level loaded";
    const auto reloaded = [&](const TestSupport::Image& i) {
        const std::string log = box->Log();
        return log.find(loaded, log.find(loaded) + 1) != std::string::npos && MaskOf(i, glow).count > 3000;
    };
    const TestSupport::Image after = ShootUntil(reloaded);
    ASSERT_EQ(after.width, 640);
    EXPECT_TRUE(reloaded(after)) << box->Log();
    const Mask still = MaskOf(after, glow);
    EXPECT_GT(still.count, 3000);
    EXPECT_TRUE(beam.Holds(still.bounds.left, still.bounds.top));
    EXPECT_TRUE(beam.Holds(still.bounds.right - 1, still.bounds.bottom - 1));
    int x, y;
    Project(D3DXVECTOR3(330 + 30 * std::cos(0.785f), 380 + 30 * std::sin(0.785f), 30), &x, &y);
    EXPECT_GT(after.At(x, y)[1], 170);
}

// The real program draws a demo level from the view a game library sets: lit walls with darker
// parts and the sky above them; a screen tint darkens the whole picture; after a device reset the
// level is still drawn; and "map" typed into the console loads another level.
#include "SceneWindow.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

using namespace EngineE2e;

namespace
{
    // Sky pixels (dusk purple and pink, grey-white clouds) have as much blue as green; the
    // level's brick walls far less.
    double SkyFraction(const TestSupport::Image& image, int left, int top, int right, int bottom)
    {
        int sky = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
            {
                const unsigned char* p = image.At(x, y);
                sky += p[2] >= p[1] && p[2] > 30;
            }
        return double(sky) / (double(right - left) * (bottom - top));
    }

    // In the start room of technologymap, looking up into its east corner from (100, 100, 100):
    // the sky fills the top of the picture, the walls the rest; the light near the east wall
    // brightens the lower right wall, the lower left lies away from the lights.
    struct Regions
    {
        static constexpr int kSkyTop = 0, kSkyBottom = 100;
        static Mean LitWall(const TestSupport::Image& i) { return MeanOf(i, 360, 300, 460, 380); }
        static Mean DarkWall(const TestSupport::Image& i) { return MeanOf(i, 20, 400, 200, 470); }
        static double Sky(const TestSupport::Image& i) { return SkyFraction(i, 0, kSkyTop, 640, kSkyBottom); }
        static double SkyInWalls(const TestSupport::Image& i) { return SkyFraction(i, 0, 300, 640, 480); }
    };

    class SceneView : public SceneWindowTest
    {
    protected:
        SceneView() : SceneWindowTest("stub_game_scene.so") {}
    };

TEST_F(SceneView, LitRoomWithSkyTintResetAndAnotherLevel)
{
    Start({"/map", "technologymap", "/stub_view", "100,100,100,500,500,380"});
    const auto drawn = [](const TestSupport::Image& i) { return Regions::Sky(i) > 0.9 && Regions::LitWall(i).r > 90; };
    const TestSupport::Image lit = ShootUntil(drawn);
    ASSERT_TRUE(drawn(lit)) << box->Log();
    const Mean litWall = Regions::LitWall(lit), darkWall = Regions::DarkWall(lit);
    // Brick lit by the level's lights, darker away from them, and no sky where the walls stand.
    EXPECT_GT(litWall.r, 1.5 * litWall.b);
    EXPECT_LT(darkWall.r, 0.6 * litWall.r);
    EXPECT_GT(darkWall.r, 10.0);
    EXPECT_LT(Regions::SkyInWalls(lit), 0.05);

    // A tint of half-transparent black halves the whole picture.
    Console({"stub_tint 80000000"});
    const auto halved = [&](const TestSupport::Image& i) {
        const double ratio = Regions::LitWall(i).r / litWall.r;
        return ratio > 0.4 && ratio < 0.6;
    };
    const TestSupport::Image tinted = ShootUntil(halved);
    EXPECT_TRUE(halved(tinted)) << Regions::LitWall(tinted).r << " of " << litWall.r;
    const double skyRatio = MeanOf(tinted, 0, 0, 640, 100).Brightness() / MeanOf(lit, 0, 0, 640, 100).Brightness();
    EXPECT_GT(skyRatio, 0.4);
    EXPECT_LT(skyRatio, 0.6);

    // Without the tint and after a device reset the level is drawn as before.
    Console({"stub_tint 0", "g_reset"});
    const auto restored = [&](const TestSupport::Image& i) { return Difference(i, lit) < 4.0; };
    const TestSupport::Image reset = ShootUntil(restored);
    EXPECT_TRUE(restored(reset)) << Difference(reset, lit);
    EXPECT_NE(box->Log().find("Applying changes to the graphics device..."), std::string::npos);

    // Another level from the console: its own picture from the same view.
    Console({"map tutorial"});
    const auto changed = [&](const TestSupport::Image& i) { return Difference(i, lit) > 20.0; };
    const TestSupport::Image other = ShootUntil(changed);
    EXPECT_TRUE(changed(other)) << Difference(other, lit);
    EXPECT_GT(MeanOf(other, 0, 0, 640, 480).Brightness(), 40.0);
    const std::string log = box->Log();
    const size_t first = log.find("stub: level loaded");
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_NE(log.find("stub: level loaded", first + 1), std::string::npos) << log;
}

TEST_F(SceneView, TheSkysCornerIsDrawnWholeUnderTheFarPlane)
{
    // Straight at the sky cube's upper corner from the start room: it sits in the middle of the
    // picture, farther along the view than any face's middle.
    Start({"/map", "technologymap", "/stub_view", "100,100,100,1100,1100,1100"});
    const auto drawn = [](const TestSupport::Image& i) { return SkyFraction(i, 0, 0, 640, 200) > 0.9; };
    const TestSupport::Image shot = ShootUntil(drawn);
    ASSERT_TRUE(drawn(shot)) << box->Log();
    int dark = 0;
    for (int y = 220; y < 260; ++y)
        for (int x = 300; x < 340; ++x)
        {
            const unsigned char* p = shot.At(x, y);
            dark += p[0] + p[1] + p[2] < 60;
        }
    EXPECT_EQ(dark, 0) << "pixels of the corner left undrawn";
    EXPECT_GT(SkyFraction(shot, 300, 220, 340, 260), 0.99);
}
}  // namespace

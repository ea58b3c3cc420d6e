// The real program draws a demo level from the view a game library sets: lit walls with darker
// parts and the sky above them; a screen tint darkens the whole picture; after a device reset the
// level is still drawn; and "map" typed into the console loads another level.
#include "EngineRun.h"
#include "WindowShot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

using namespace EngineE2e;

namespace
{
    struct Mean
    {
        double r = 0, g = 0, b = 0;
        double Brightness() const { return (r + g + b) / 3; }
    };

    Mean MeanOf(const TestSupport::Image& image, int left, int top, int right, int bottom)
    {
        Mean m;
        const double n = double(right - left) * (bottom - top);
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
            {
                const unsigned char* p = image.At(x, y);
                m.r += p[0] / n, m.g += p[1] / n, m.b += p[2] / n;
            }
        return m;
    }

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

    double Difference(const TestSupport::Image& a, const TestSupport::Image& b)
    {
        double sum = 0;
        for (size_t i = 0; i < a.rgb.size() && i < b.rgb.size(); ++i)
            sum += std::abs(int(a.rgb[i]) - int(b.rgb[i]));
        return sum / double(a.rgb.size());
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

    class SceneView : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            REQUIRE_DISPLAY();
            display = std::make_unique<TestSupport::OwnDisplay>();
            ASSERT_TRUE(display->Ready());
            box = std::make_unique<ProgramSandbox>(std::string(VANDREL_STUB_DIR) + "/stub_game_scene.so");
            box->WriteIni("[Graphics]\nWindowed=1\nWidth=640\nHeight=480\nBpp=32\n");
        }

        void Start(const std::vector<std::string>& args)
        {
            run = std::make_unique<ProgramRun>(*box, args);
            window = FindWindowOf(run->Pid(), "Vandrel");
            ASSERT_FALSE(window.empty()) << box->Log() << run->Output();
        }

        void TearDown() override
        {
            if (run)
            {
                run->Signal(SIGTERM);
                EXPECT_EQ(run->WaitExit(), 0) << box->Log();
            }
        }

        // Shots until done says the picture is there (a loaded machine draws slowly); the last.
        TestSupport::Image ShootUntil(const std::function<bool(const TestSupport::Image&)>& done)
        {
            TestSupport::Image image;
            for (int attempt = 0; attempt < 40; ++attempt)
            {
                RunCommand("xdotool windowfocus " + window);
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
                image = TestSupport::ShootWindow(window, box->Session() + "/shot.ppm");
                if (image.width == 640 && image.height == 480 && done(image))
                    break;
            }
            return image;
        }

        // Opens the console, types each line with Return, and closes it again.
        void Console(const std::vector<std::string>& lines)
        {
            RunCommand("xdotool windowfocus --sync " + window);
            RunCommand("xdotool key --delay 40 grave");
            for (const std::string& line : lines)
            {
                RunCommand("xdotool type --delay 40 '" + line + "'");
                RunCommand("xdotool key --delay 40 Return");
            }
            RunCommand("xdotool key --delay 40 grave");
        }

        std::unique_ptr<TestSupport::OwnDisplay> display;
        std::unique_ptr<ProgramSandbox> box;
        std::unique_ptr<ProgramRun> run;
        std::string window;
    };
}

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

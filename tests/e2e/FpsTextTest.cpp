// The real program with "ShowFPS" on shows its frame-rate text in the top right corner of its
// window, drawn with the generated font, and nothing bright elsewhere.
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
    std::string Output(const std::string& command)
    {
        std::string text;
        if (FILE* pipe = popen(command.c_str(), "r"))
        {
            char buffer[256];
            while (fgets(buffer, sizeof buffer, pipe))
                text += buffer;
            pclose(pipe);
        }
        return text;
    }

    struct Image
    {
        int width = 0, height = 0;
        std::vector<unsigned char> rgb;
        bool Bright(int x, int y) const
        {
            const unsigned char* p = &rgb[3 * (size_t(y) * width + x)];
            return p[0] > 160 && p[1] > 160 && p[2] > 160;
        }
    };

    // Reads a binary PPM with a maximum value of 255.
    Image ReadPpm(const std::string& path)
    {
        Image image;
        // Empty unless the whole picture was read.
        FILE* file = std::fopen(path.c_str(), "rb");
        if (!file)
            return image;
        int maximum = 0;
        if (std::fscanf(file, "P6 %d %d %d", &image.width, &image.height, &maximum) == 3 && maximum == 255)
        {
            std::fgetc(file);
            image.rgb.resize(size_t(image.width) * image.height * 3);
            if (std::fread(image.rgb.data(), 1, image.rgb.size(), file) != image.rgb.size())
                image = Image();
        }
        else
            image = Image();
        std::fclose(file);
        return image;
    }

    // A display of the test's own, so that windows of tests running beside it neither cover nor
    // deactivate the program's window.
    class OwnDisplay
    {
    public:
        OwnDisplay()
        {
            for (int n = 150; n < 250 && !m_pid; ++n)
            {
                if (std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock"))
                    continue;
                const std::string display = ":" + std::to_string(n);
                const char* argv[] = {"Xvfb", display.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp", nullptr};
                if (posix_spawnp(&m_pid, "Xvfb", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
                    return;
                const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
                for (int i = 0; i < 100 && !std::filesystem::exists(socket); ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                if (!std::filesystem::exists(socket))
                {
                    Stop();
                    continue;
                }
                setenv("DISPLAY", display.c_str(), 1);
            }
        }
        ~OwnDisplay() { Stop(); }
        bool Ready() const { return m_pid != 0; }

    private:
        void Stop()
        {
            if (m_pid)
            {
                kill(m_pid, SIGTERM);
                waitpid(m_pid, nullptr, 0);
            }
            m_pid = 0;
        }
        pid_t m_pid = 0;
    };

    TEST(FpsText, ShownInTheTopRightCorner)
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs a display";
        OwnDisplay display;
        ASSERT_TRUE(display.Ready());
        ProgramRun run;
        run.Write("vandrel.ini", "[Startup]\nShowFPS=1\n[Graphics]\nWindowed=1\nWidth=640\nHeight=480\nBpp=32\n");
        ASSERT_TRUE(run.Start({}));

        std::string window;
        for (int i = 0; i < 200 && window.empty(); ++i)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            window = Output("xdotool search --onlyvisible --pid " + std::to_string(run.Pid()) + " 2>/dev/null | head -n 1");
            while (!window.empty() && (window.back() == '\n' || window.back() == '\r'))
                window.pop_back();
        }
        ASSERT_FALSE(window.empty()) << run.Read("vandrel.log");
        // Shots until the text shows (a loaded machine draws its first frames slowly).
        const std::string shot = run.Path("shot.ppm");
        Image image;
        int corner = 0, elsewhere = 0;
        for (int attempt = 0; attempt < 30 && corner <= 20; ++attempt)
        {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            ASSERT_EQ(std::system(("import -window " + window + " -depth 8 " + shot).c_str()), 0);
            image = ReadPpm(shot);
            ASSERT_EQ(image.width, 640);
            ASSERT_EQ(image.height, 480);
            ASSERT_EQ(image.rgb.size(), size_t(640 * 480 * 3));
            corner = elsewhere = 0;
            for (int y = 0; y < image.height; ++y)
                for (int x = 0; x < image.width; ++x)
                    if (image.Bright(x, y))
                        ++(x >= image.width - 160 && y < 24 ? corner : elsewhere);
        }
        run.Wait(std::chrono::seconds(0));
        EXPECT_GT(corner, 20);
        EXPECT_EQ(elsewhere, 0);
    }
}

// Pictures of a real program's window for integration tests: a virtual display of the test's
// own, so that windows of tests running beside it neither cover nor deactivate the window, and
// shots of a window read back as RGB pixels.
#pragma once

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace TestSupport
{
    struct Image
    {
        int width = 0, height = 0;
        std::vector<unsigned char> rgb;

        const unsigned char* At(int x, int y) const { return &rgb[3 * (size_t(y) * width + x)]; }
        bool Bright(int x, int y) const
        {
            const unsigned char* p = At(x, y);
            return p[0] > 160 && p[1] > 160 && p[2] > 160;
        }
    };

    // Reads a binary PPM with a maximum value of 255; empty unless the whole picture was read.
    inline Image ReadPpm(const std::string& path)
    {
        Image image;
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

    // A shot of the X window (its id as xdotool prints it) through a PPM file at path; empty when
    // it fails or takes too long (a window that goes away during the shot leaves it waiting).
    inline Image ShootWindow(const std::string& window, const std::string& path)
    {
        if (std::system(("timeout 30 import -window " + window + " -depth 8 " + path).c_str()) != 0)
            return Image();
        return ReadPpm(path);
    }

    // True when the program is on the PATH (Xvfb, xdotool, ImageMagick's import).
    inline bool HaveProgram(const char* name)
    {
        return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
    }

    // Any picture file ImageMagick reads, as RGB pixels over black, through a PPM file at ppmPath.
    inline Image ReadPicture(const std::string& path, const std::string& ppmPath)
    {
        const std::string command = "convert '" + path + "' -background black -flatten -depth 8 ppm:'" + ppmPath +
                                    "' 2>/dev/null";
        if (std::system(command.c_str()) != 0)
            return Image();
        return ReadPpm(ppmPath);
    }

    // The mean difference per channel between a's rectangle at (x, y) and b's at (bx, by); 1e9
    // when either rectangle is not wholly inside its picture.
    inline double Difference(const Image& a, int x, int y, const Image& b, int bx, int by, int width, int height)
    {
        if (a.rgb.empty() || b.rgb.empty() || x < 0 || y < 0 || bx < 0 || by < 0 || x + width > a.width ||
            y + height > a.height || bx + width > b.width || by + height > b.height || width <= 0 || height <= 0)
            return 1e9;
        double sum = 0.0;
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < width; ++column)
                for (int c = 0; c < 3; ++c)
                    sum += std::abs(a.At(x + column, y + row)[c] - b.At(bx + column, by + row)[c]);
        return sum / (double(width) * height * 3);
    }

    // Pixels brighter than the dark page backgrounds in a rectangle.
    inline int BrightPixels(const Image& shot, int x, int y, int width, int height)
    {
        int bright = 0;
        for (int row = y; row < y + height && row < shot.height; ++row)
            for (int column = x; column < x + width && column < shot.width; ++column)
                bright += shot.Bright(column, row);
        return bright;
    }

    // The mean of the three channels over a rectangle (0 to 255); -1 when it is not wholly inside.
    inline double MeanBrightness(const Image& shot, int x, int y, int width, int height)
    {
        if (shot.rgb.empty() || x < 0 || y < 0 || width <= 0 || height <= 0 || x + width > shot.width ||
            y + height > shot.height)
            return -1.0;
        double sum = 0.0;
        for (int row = y; row < y + height; ++row)
            for (int column = x; column < x + width; ++column)
                for (int c = 0; c < 3; ++c)
                    sum += shot.At(column, row)[c];
        return sum / (double(width) * height * 3);
    }

    // An Xvfb display of the test's own, made the DISPLAY of the process for its lifetime (the
    // previous DISPLAY comes back afterwards).
    class OwnDisplay
    {
    public:
        // Xvfb picks a free display number itself and writes it to the pipe, so that tests
        // starting at the same moment never share a display.
        explicit OwnDisplay(const std::string& screen = "1280x1024x24")
        {
            if (const char* previous = std::getenv("DISPLAY"))
                m_previous = previous, m_hadPrevious = true;
            int fds[2];
            if (pipe(fds) != 0)
                return;
            const std::string fd = std::to_string(fds[1]);
            // Without auto-repeat: a key held longer than meant on a loaded machine (the console
            // key, which toggles on every character) still gives one press. Without resets: a
            // server resets when its last client leaves and drops whoever is connecting just then
            // (the tests' own tools come and go beside the program).
            const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                                  "-r", "-noreset", nullptr};
            // The display ends with the test, however the test ends (a run that stops a stuck test
            // kills it, and nothing of it is left running).
            const pid_t parent = getpid();
            m_pid = fork();
            if (m_pid == 0)
            {
                close(fds[0]);
                prctl(PR_SET_PDEATHSIG, SIGTERM);
                if (getppid() == parent)
                    execvp("Xvfb", const_cast<char**>(argv));
                _exit(127);
            }
            if (m_pid < 0)
                m_pid = 0;
            close(fds[1]);
            std::string number;
            char c;
            while (m_pid && read(fds[0], &c, 1) == 1 && c != '\n')
                number += c;
            close(fds[0]);
            if (number.empty())
            {
                Stop();
                return;
            }
            setenv("DISPLAY", (":" + number).c_str(), 1);
        }
        ~OwnDisplay()
        {
            Stop();
            if (m_hadPrevious)
                setenv("DISPLAY", m_previous.c_str(), 1);
            else
                unsetenv("DISPLAY");
        }
        OwnDisplay(const OwnDisplay&) = delete;
        OwnDisplay& operator=(const OwnDisplay&) = delete;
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
        std::string m_previous;
        bool m_hadPrevious = false;
    };
}

/*
 * Drives the real program for a test: SetUp brings up a private display and a sandbox, Start
 * launches the program there and finds its window, and TearDown ends it and keeps its log. Input
 * goes out as xdotool commands, while results come back as text in the log or as window shots.
 * Start has to succeed before input or shots, since it sets the window id they use. The waiting
 * methods poll against a steady-clock deadline, and most of them also stop early once the program
 * has exited.
 */
#include "PlayedGame.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace EngineE2e;

namespace Played
{
    namespace
    {
        using Clock = std::chrono::steady_clock;

        Clock::time_point After(double seconds)
        {
            // The cast is needed because the clock counts in whole ticks while the seconds may be
            // fractional, such as 0.15.
            return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
        }

        // A hold of the key or button for the given time: input as a player gives it, not a wait.
        void HoldFor(double seconds)
        {
            std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        }

        // Makes the text one shell word. A single quote cannot stand inside single quotes, so each
        // one closes the word, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
        std::string Quoted(const std::string& text)
        {
            std::string quoted = "'";
            for (const char c : text)
                quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
            return quoted + "'";
        }

        // A short hold: long enough for a frame of a loaded machine to see the key down.
        constexpr double kTap = 0.15;
        constexpr int kDisplayWidth = 1600, kDisplayHeight = 1200;
    }

    Rect Whole(const Image& shot) { return Rect{0, 0, shot.width, shot.height}; }

    double MeanBrightness(const Image& shot, const Rect& area)
    {
        return TestSupport::MeanBrightness(shot, area.x, area.y, area.width, area.height);
    }

    double Difference(const Image& a, const Image& b, const Rect& area)
    {
        if (a.width != b.width || a.height != b.height)
            return 1e9;
        return TestSupport::Difference(a, area.x, area.y, b, area.x, area.y, area.width, area.height);
    }

    bool Moved(const Image& a, const Image& b, const Rect& area, double threshold)
    {
        const double difference = Difference(a, b, area);
        // 1e9 marks shots that cannot be compared, so it must not count as movement although it
        // exceeds the threshold.
        return difference < 1e9 && difference > threshold;
    }

    void PlayedGame::SetUp()
    {
        if (!VANDREL_CONTENT_BUILT)
            GTEST_SKIP() << "this build makes no content";
        // A skip returns from SetUp here, before the display and the sandbox exist. TearDown still
        // runs after it, which is why it tests its pointers.
        for (const char* tool : {"Xvfb", "xdotool", "import", "convert"})
            if (!TestSupport::HaveProgram(tool))
                GTEST_SKIP() << "Xvfb, xdotool and ImageMagick are needed";
        // Room for the largest window the tests ask for.
        display = std::make_unique<TestSupport::OwnDisplay>(std::to_string(kDisplayWidth) + "x" +
                                                            std::to_string(kDisplayHeight) + "x24");
        ASSERT_TRUE(display->Ready());
        box = std::make_unique<ProgramSandbox>();

        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        m_output = std::string(VANDREL_TEST_OUTPUT_DIR) + "/" + test->test_suite_name() + "." + test->name();
        // Clears shots left by an earlier run of the same test, so the folder holds only this
        // run's.
        std::filesystem::remove_all(m_output);
        std::filesystem::create_directories(m_output);
    }

    void PlayedGame::TearDown()
    {
        if (run && !run->Exited())
        {
            run->Signal(SIGTERM);
            EXPECT_EQ(run->WaitExit(kWait), 0) << Log();
        }
        // The log beside the shots.
        if (box)
            std::ofstream(m_output + "/vandrel.log") << Log();
        // The program goes first, then the sandbox it was started in, then the display it draws
        // on. The log has to be written before this, as Log() returns nothing without the sandbox.
        run.reset();
        box.reset();
        display.reset();
    }

    void PlayedGame::WriteIni(const std::string& text) { box->WriteIni(text); }

    void PlayedGame::Start(const std::vector<std::string>& args,
                           const std::vector<std::pair<std::string, std::string>>& env)
    {
        // The frame times tell the game's own time (in the caller's file, when it names one).
        std::string frames = box->Session() + "/frames.txt";
        // If the caller names the variable more than once, the last value is the one the clock
        // reads.
        for (const auto& [name, value] : env)
            if (name == "VANDREL_FRAME_TIMES")
                frames = value;
        m_clock = std::make_unique<TestSupport::GameClock>(frames);
        std::vector<std::pair<std::string, std::string>> variables{{"VANDREL_FRAME_TIMES", frames}};
        variables.insert(variables.end(), env.begin(), env.end());
        run = std::make_unique<ProgramRun>(*box, args, variables);
        // A failed assertion only returns from Start, leaving the window id unset, so callers wrap
        // the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(WaitForLog("game loaded")) << Log() << run->Output();
        window = FindWindowOf(run->Pid(), "Vandrel", kWait);
        ASSERT_FALSE(window.empty()) << Log();
        Xdotool("windowfocus --sync " + window);
    }

    void PlayedGame::Quit()
    {
        Console("quit");
        EXPECT_EQ(run->WaitExit(kWait), 0) << Log();
    }

    bool PlayedGame::Running() { return run && !run->Exited(); }

    std::string PlayedGame::Log() const { return box ? box->Log() : std::string(); }

    size_t PlayedGame::Mark() const { return Log().size(); }

    bool PlayedGame::WaitForLog(const std::string& text, size_t from, double seconds)
    {
        // Reads the whole log afresh on each call. Text that begins before from does not count, so
        // a Mark() taken before an action excludes older lines with the same words.
        const auto found = [&] {
            const std::string log = Log();
            return log.size() > from && log.find(text, from) != std::string::npos;
        };
        const auto end = After(seconds);
        while (Clock::now() < end)
        {
            if (found())
                return true;
            // Looks once more after the exit, because the program may have written the text
            // between the last look and its end.
            if (!run || run->Exited())
                return found();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return found();
    }

    bool PlayedGame::WaitForSteps(unsigned steps)
    {
        return m_clock && m_clock->WaitForSteps(steps, [&] { return Running(); }, kWait);
    }

    void PlayedGame::Xdotool(const std::string& arguments) { RunCommand("xdotool " + arguments); }

    void PlayedGame::Console(const std::string& line) { Console(std::vector<std::string>{line}); }

    void PlayedGame::Console(const std::vector<std::string>& lines)
    {
        // The keys go to whichever window has the focus, so the game's must have it before the
        // first one.
        Xdotool("windowfocus --sync " + window);
        // The game takes no keys while the console is down: a key released just before (the end of
        // a walk) reaches it first.
        if (m_clock)
            m_clock->WaitForFrames(2, [&] { return Running(); }, kWait);
        Tap("grave");
        for (const std::string& line : lines)
        {
            Type(line);
            Tap("Return");
        }
        // The same key that opened the console closes it, so an unpaired tap would leave it down
        // and the game without keys.
        Tap("grave");
    }

    void PlayedGame::Tap(const std::string& key) { Hold(key, kTap); }

    void PlayedGame::Hold(const std::string& key, double seconds)
    {
        KeyDown(key);
        HoldFor(seconds);
        KeyUp(key);
    }

    void PlayedGame::KeyDown(const std::string& key) { Xdotool("keydown " + Quoted(key)); }

    void PlayedGame::KeyUp(const std::string& key) { Xdotool("keyup " + Quoted(key)); }

    // The key is released whether or not the condition was met; the caller has to test the
    // returned shot to know which.
    Image PlayedGame::HoldUntil(const std::string& key, const std::function<bool(const Image&)>& condition)
    {
        KeyDown(key);
        const Image shot = WaitForShot(condition);
        KeyUp(key);
        return shot;
    }

    // The bare -- ends the options, so text that starts with a dash is typed and not parsed.
    void PlayedGame::Type(const std::string& text) { Xdotool("type --delay 100 -- " + Quoted(text)); }

    void PlayedGame::MoveMouse(int x, int y)
    {
        Xdotool("mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y));
    }

    void PlayedGame::TurnMouse(int dx, int dy)
    {
        Xdotool("mousemove_relative -- " + std::to_string(dx) + " " + std::to_string(dy));
    }

    void PlayedGame::Click(int button) { HoldMouse(button, kTap); }

    // Moves and asks in a single xdotool call, then compares the answer with the corner: on the
    // 1600 by 1200 display a free pointer reports X=1599 and Y=1199. The pointer is not put back
    // afterwards.
    bool PlayedGame::PointerFree()
    {
        const std::string x = std::to_string(kDisplayWidth - 1), y = std::to_string(kDisplayHeight - 1);
        const std::string at = RunCommand("xdotool mousemove " + x + " " + y + " getmouselocation --shell");
        return at.find("X=" + x + "\nY=" + y + "\n") != std::string::npos;
    }

    // Every round probes with PointerFree and so moves the mouse, which can turn the view in play.
    // Take a reference shot after this call, not before it.
    bool PlayedGame::WaitForPointer(bool free)
    {
        const Clock::time_point end = After(kWait);
        while (PointerFree() != free)
        {
            if (Clock::now() > end || !Running())
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return true;
    }

    void PlayedGame::ClickAt(int x, int y, int button)
    {
        MoveMouse(x, y);
        Click(button);
    }

    void PlayedGame::MouseDown(int button) { Xdotool("mousedown " + std::to_string(button)); }

    void PlayedGame::MouseUp(int button) { Xdotool("mouseup " + std::to_string(button)); }

    void PlayedGame::HoldMouse(int button, double seconds)
    {
        MouseDown(button);
        HoldFor(seconds);
        MouseUp(button);
    }

    Image PlayedGame::Shot(const std::string& stage)
    {
        // Each shot overwrites the same file, and SaveLastShot converts whatever that file holds,
        // so a stage has to be saved before the next shot. A shot without pixels is not saved.
        const Image shot = TestSupport::ShootWindow(window, ShotFile());
        if (!stage.empty() && !shot.rgb.empty())
            SaveLastShot(stage);
        return shot;
    }

    std::string PlayedGame::ShotFile() const { return box->Session() + "/shot.ppm"; }

    void PlayedGame::SaveLastShot(const std::string& stage)
    {
        const std::string png = m_output + "/" + stage + ".png";
        EXPECT_EQ(std::system(("convert '" + ShotFile() + "' '" + png + "'").c_str()), 0) << png;
    }

    Image PlayedGame::WaitForShot(const std::function<bool(const Image&)>& condition, const std::string& stage,
                                  double seconds)
    {
        const auto end = After(seconds);
        Image shot;
        // At least one shot is taken even when no time is left. There is no sleep between rounds;
        // taking the shot sets the pace.
        do
        {
            shot = Shot();
            if (!shot.rgb.empty() && condition(shot))
                break;
        } while (Clock::now() < end && Running());
        if (!stage.empty() && !shot.rgb.empty())
            SaveLastShot(stage);
        return shot;
    }

    Image PlayedGame::Picture(const std::string& name)
    {
        // The counter gives each picture its own file, picture-0.ppm, then picture-1.ppm, so a
        // later one does not overwrite an earlier one.
        return TestSupport::ReadPicture(std::string(VANDREL_BIN_DIR) + "/Data/pics/" + name,
                                        box->Session() + "/picture-" + std::to_string(m_pictures++) + ".ppm");
    }
}

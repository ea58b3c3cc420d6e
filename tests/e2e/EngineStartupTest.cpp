// The real program, started from another directory, each test on a virtual display of its own.
#include "EngineRun.h"
#include "WindowShot.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <regex>

using namespace EngineE2e;

namespace
{
    // Builds the path of one stub game library from its variant: "null" gives stub_game_null.so
    // under VANDREL_STUB_DIR. A variant needs a built library of that name in the folder.
    std::string Stub(const char* variant)
    {
        return std::string(VANDREL_STUB_DIR) + "/stub_game_" + variant + ".so";
    }
}

// Googletest makes a new fixture object for each test, so the display member starts with the test
// and goes with it. The tests here can raise, cover and focus windows without disturbing each
// other.
class EngineStartup : public ::testing::Test
{
protected:
    // A fatal failure in SetUp keeps the test body from running, so no program is started without
    // its display.
    void SetUp() override { ASSERT_TRUE(m_display.Ready()) << "Xvfb did not start"; }

private:
    TestSupport::OwnDisplay m_display;
};

TEST_F(EngineStartup, RunsInItsOwnDirectoryAndShutsDownInOrderOnSigterm)
{
    ProgramSandbox box;
    ProgramRun run(box);
    ASSERT_TRUE(run.WaitForLog("game loaded")) << box.Log() << run.Output();
    const std::string window = FindWindowOf(run.Pid(), "Vandrel");
    ASSERT_FALSE(window.empty()) << box.Log();
    EXPECT_EQ(WindowName(window), "Vandrel");
    // The signal waits for the activation because the check below wants a deactivation in the log,
    // and a window never activated has none to report.
    ASSERT_TRUE(run.WaitForLog("MainWindow activated"));
    run.Signal(SIGTERM);
    EXPECT_EQ(run.WaitExit(), 0) << box.Log() << run.Output();
    // Both streams went into the log, in order, in the program's own directory.
    const std::string log = box.Log();
    EXPECT_NE(log.find("MainWindow deactivated"), std::string::npos) << log;
    // Written back with every key but Device and SoundDevice, from the defaults, as in force: the
    // game's menu shows in its own 800 x 600 x 32 mode.
    EXPECT_EQ(box.Ini(),
              "[Startup]\nShowFPS=0\n[Graphics]\nWidth=800\nHeight=600\nRefreshRate=60\nBpp=32\nAAQuality=0\n"
              "Windowed=0\nVSync=0\nAnisotropy=0\nGamma=1\n[Sound]\nSfxVolume=255\nMusicVolume=255\n");
    EXPECT_TRUE(ReadFileBytes(box.Elsewhere() + "/vandrel.log").empty());
}

TEST_F(EngineStartup, RunsFramesAndHandsTheGameItsCommandLine)
{
    ProgramSandbox box(Stub("normal"));
    // Four kinds of input in one file: a plain value, a comment that must survive the rewriting, a
    // number with letters after it, and a word where a number belongs.
    box.WriteIni("[Startup]\nShowFPS=1\n; the user's note\n[Graphics]\nWidth=1024abc\nWindowed=yes\nGamma=1.5\n");
    ProgramRun run(box, {"a", "/map", "x"});
    const std::string window = FindWindowOf(run.Pid(), "Vandrel");
    ASSERT_FALSE(window.empty()) << box.Log();
    // The display is the test's own: once focused, nothing else takes the focus away.
    RunCommand("xdotool windowfocus " + window);
    // Reaching update 100 shows that the frame loop keeps running, not merely that the game was
    // initialised.
    ASSERT_TRUE(run.WaitForLog("stub: update 100 dt 0.01")) << box.Log() << run.Output();
    run.Signal(SIGINT);
    EXPECT_EQ(run.WaitExit(), 0);
    const std::string log = box.Log();
    // The count of 4 is the program's name plus the three arguments. Searching for the four lines
    // as one string demands that they stand together and in order, and "/map" reaches the game
    // like the plain words do.
    EXPECT_NE(log.find("stub: init argc 4\nstub: argument a\nstub: argument /map\nstub: argument x\n"), std::string::npos) << log;
    EXPECT_LT(log.find("stub: init"), log.find("game loaded"));
    // The number of updates is left out of the search because it depends on how long the run
    // lasted.
    EXPECT_NE(log.find("stub: shutdown after"), std::string::npos);
    const std::string ini = box.Ini();
    EXPECT_NE(ini.find("ShowFPS=1\n; the user's note\n"), std::string::npos) << ini;
    // The width read (1024, the letters after it ignored) is clamped to the display's modes.
    EXPECT_NE(ini.find("\nWidth="), std::string::npos) << ini;
    EXPECT_NE(ini.find("Windowed=0\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("Gamma=1.5\n"), std::string::npos) << ini;
}

TEST_F(EngineStartup, SoundVolumesOutsideTheirRangeAreWrittenBackClamped)
{
    // Values below 0 come back as 0 and values above 255 as 255, with 256 as the first one too
    // large. 17 lies inside the range and stays. 99999999999 does not fit 32 bits and still ends
    // at the upper limit, while "loud" holds no number and ends at 255, the value a run without
    // settings writes.
    const struct
    {
        const char* read;
        const char* written;
    } cases[] = {
        {"SfxVolume=-5\nMusicVolume=300\n", "SfxVolume=0\nMusicVolume=255\n"},
        {"SfxVolume=17\nMusicVolume=256\n", "SfxVolume=17\nMusicVolume=255\n"},
        {"SfxVolume=99999999999\nMusicVolume=loud\n", "SfxVolume=255\nMusicVolume=255\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.read);
        ProgramSandbox box(Stub("normal"));
        box.WriteIni(std::string("[Sound]\n") + c.read);
        ProgramRun run(box);
        ASSERT_TRUE(run.WaitForLog("MainWindow activated")) << box.Log();
        run.Signal(SIGTERM);
        ASSERT_EQ(run.WaitExit(), 0);
        const std::string ini = box.Ini();
        // The section header and both lines are matched as one string, so the keys must follow the
        // header directly, and the line break after each value keeps a longer number from passing.
        EXPECT_NE(ini.find(std::string("[Sound]\n") + c.written), std::string::npos) << ini;
    }
}

TEST_F(EngineStartup, TheLogIsEmptiedAtEachStart)
{
    // Both runs share this sandbox, so the second start finds the log the first one left.
    ProgramSandbox box(Stub("normal"));
    for (const char* mark : {"run0", "run1"})
    {
        ProgramRun run(box, {mark});
        // The mark has to be awaited first. The old log already holds an activation line, which
        // could satisfy the next wait before the second run has emptied the file; "run1" can come
        // from the second run alone.
        ASSERT_TRUE(run.WaitForLog(std::string("stub: argument ") + mark));
        ASSERT_TRUE(run.WaitForLog("MainWindow activated"));
        run.Signal(SIGTERM);
        ASSERT_EQ(run.WaitExit(), 0);
    }
    const std::string log = box.Log();
    EXPECT_EQ(log.find("run0"), std::string::npos) << log;
    // The first and last hits are the same position when the line is not repeated, so a log
    // carried over from the first run would fail here.
    EXPECT_EQ(log.find("game loaded"), log.rfind("game loaded")) << log;
}

TEST_F(EngineStartup, ASecondCopyEndsAtOnceAndRaisesTheFirst)
{
    ProgramSandbox box(Stub("normal"));
    ProgramRun first(box);
    ASSERT_TRUE(first.WaitForLog("MainWindow activated")) << box.Log();
    const std::string window = FindWindowOf(first.Pid(), "Vandrel");
    ASSERT_FALSE(window.empty());

    // Another window over it.
    pid_t cover = fork();
    if (cover == 0)
    {
        // Redirecting before the exec keeps xev's event reports out of the test's output, since
        // the new program inherits the descriptors.
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execlp("xev", "xev", "-name", "cover", "-geometry", "1280x1024+0+0", static_cast<char*>(nullptr));
        // Reached if xev could not be started. _exit skips the exit handlers and buffered output
        // that the child copied from the test process.
        _exit(127);
    }
    std::string coverWindow;
    for (int i = 0; i < 100 && coverWindow.empty(); ++i)
    {
        // The exec keeps the process id, so the id from fork also finds xev's window. The search
        // is repeated because the window appears some time after the fork, for about ten seconds
        // of pauses at most.
        std::istringstream ids(RunCommand("xdotool search --onlyvisible --pid " + std::to_string(cover) + " --name cover"));
        ids >> coverWindow;
        if (coverWindow.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_FALSE(coverWindow.empty());
    const unsigned long ours = std::stoul(window), theirs = std::stoul(coverWindow);
    // A higher index means nearer the top. Checking that the cover really lies above first gives
    // the later raise something to change.
    EXPECT_LT(StackingIndex(ours), StackingIndex(theirs));

    ProgramRun second(box);
    // Giving way to the running copy counts as success, hence 0 and not a failure code.
    EXPECT_EQ(second.WaitExit(), 0);
    bool raised = false;
    // The raise may show only after the second copy has ended, so the order is polled with up to
    // 15 seconds of pauses.
    for (int i = 0; i < 150 && !raised; ++i)
    {
        raised = StackingIndex(ours) > StackingIndex(theirs);
        if (!raised)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(raised);
    kill(cover, SIGTERM);
    // Collects the ended child, which would otherwise stay as a zombie while the test process
    // lives.
    waitpid(cover, nullptr, 0);

    // The first copy runs on and its log is its own.
    EXPECT_FALSE(first.Exited());
    first.Signal(SIGTERM);
    EXPECT_EQ(first.WaitExit(), 0);
    const std::string log = box.Log();
    EXPECT_EQ(log.find("game loaded"), log.rfind("game loaded"));
}

TEST_F(EngineStartup, ASingleInstanceLockThatCannotBeTakenEndsWithItsReasonAndAFailureCode)
{
    ProgramSandbox box(Stub("normal"));
    // The session folder holds a plain file where the lock's folder would be.
    ScratchDir session;
    // A folder cannot be created or entered where a plain file has its name, so the lock fails
    // whatever rights the user running the test has.
    session.Write("vandrel", "not a folder");
    ProgramRun run(box, {"/quit"}, {{"XDG_RUNTIME_DIR", session.Path()}});
    EXPECT_EQ(run.WaitExit(), 1);
    EXPECT_NE(run.Output().find("The single-instance lock could not be taken.\nThe system cannot find the path specified."),
              std::string::npos)
        << run.Output();
    EXPECT_EQ(box.Log().find("game loaded"), std::string::npos) << "nothing was started";
}

TEST_F(EngineStartup, BindingFailuresEndStartupWithTheCheckTextAndAFailureCode)
{
    struct Case { std::string library; const char* expression; bool shutdown; };
    // The cases fail at successive steps of binding the game: loading the library, finding its
    // exported function, and getting an interface from it.
    const Case cases[] = {
        {"", "m_gameLib", false},
        {Stub("noexport"), "GetGameInterface", false},
        {Stub("null"), "g_Game", false},
    };
    for (const Case& c : cases)
    {
        ProgramSandbox box(c.library);
        ProgramRun run(box);
        EXPECT_EQ(run.WaitExit(), 1) << c.expression;
        const std::string log = box.Log();
        // The pattern leaves the folder and the line number in Engine.cpp open, so moving the
        // check or the source tree does not break the test. The expression must begin a line of
        // the log.
        const std::regex text(std::string("\nExpression '") + c.expression + "' failed in [^\\n]*Engine\\.cpp\\(\\d+\\)\n");
        EXPECT_TRUE(std::regex_search(log, text)) << log;
        EXPECT_EQ(log.find("game loaded"), std::string::npos);
        // The message box goes to the error output where no one could answer it.
        EXPECT_NE(run.Output().find(std::string("Expression '") + c.expression + "'"), std::string::npos) << run.Output();
    }
}

TEST_F(EngineStartup, WithNoDisplayToShowItsWindowOnStartupEndsWithTheReasonAndAFailureCode)
{
    // A display nobody serves, and none at all: no game runs unseen.
    const std::vector<std::pair<std::string, std::string>> cases[] = {{{"DISPLAY", ":65000"}}, {{"DISPLAY", ""}}};
    for (const auto& env : cases)
    {
        ProgramSandbox box(Stub("normal"));
        ProgramRun run(box, {}, env);
        EXPECT_EQ(run.WaitExit(), 1) << box.Log() << run.Output();
        EXPECT_NE(run.Output().find("No display to open a window on"), std::string::npos) << run.Output();
        EXPECT_NE(run.Output().find("Expression 'm_wnd.m_hWnd' failed"), std::string::npos) << run.Output();
        EXPECT_EQ(box.Log().find("game loaded"), std::string::npos) << box.Log();
    }
}

TEST_F(EngineStartup, AGameWhoseInitFailsStillGetsItsShutdown)
{
    ProgramSandbox box(Stub("initthrows"));
    ProgramRun run(box);
    EXPECT_EQ(run.WaitExit(), 1);
    const std::string log = box.Log();
    EXPECT_NE(log.find("stub: init argc 1"), std::string::npos) << log;
    // Zero updates shows that the failure came before the first frame, and that the shutdown was
    // called all the same.
    EXPECT_NE(log.find("stub: shutdown after 0 updates"), std::string::npos) << log;
    EXPECT_EQ(log.find("game loaded"), std::string::npos);
}

TEST_F(EngineStartup, ACopyOnAnotherDisplayOfTheSameSessionStarts)
{
    ProgramSandbox box(Stub("normal"));
    ProgramRun first(box);
    ASSERT_TRUE(first.WaitForLog("MainWindow activated")) << box.Log();
    {
        TestSupport::OwnDisplay other;
        ASSERT_TRUE(other.Ready());
        ProgramSandbox beside(Stub("normal"));
        // This comes before the start because both copies must look for the lock in the same
        // session folder. The separate sandbox still gives the second copy a log of its own.
        beside.ShareSessionWith(box);
        ProgramRun second(beside);
        ASSERT_TRUE(second.WaitForLog("MainWindow activated")) << beside.Log() << second.Output();
        EXPECT_FALSE(FindWindowOf(second.Pid(), "Vandrel").empty());
        EXPECT_FALSE(second.Exited());
        second.Signal(SIGTERM);
        EXPECT_EQ(second.WaitExit(), 0);
    }
    EXPECT_FALSE(first.Exited());
    first.Signal(SIGTERM);
    EXPECT_EQ(first.WaitExit(), 0);
}

TEST_F(EngineStartup, ModelsAndParticleSystemsTheGameNeverDeletedGoAtShutdownWithAWarningEach)
{
    ProgramSandbox box(Stub("objects"));
    box.WriteIni("[Graphics]\nWindowed=1\nWidth=640\nHeight=480\nBpp=32\n");
    // Two models and one spiral forgotten; the second spiral the game deletes itself.
    ProgramRun run(box, {"/stub_model", "male,0,0,0,1,0,idle", "/stub_forget", "/stub_model", "male,0,0,0,1,0,idle",
                         "/stub_spiral", "0,0,0", "/stub_forget", "/stub_spiral", "0,0,0"});
    ASSERT_TRUE(run.WaitForLog("MainWindow activated")) << box.Log() << run.Output();
    run.Signal(SIGTERM);
    EXPECT_EQ(run.WaitExit(), 0) << box.Log() << run.Output();
    const std::string log = box.Log();
    const std::string model = "WARNING: Model instance was never deleted!!!\n";
    const std::string system = "WARNING: Particle system was never deleted!!!\n";
    const size_t shutdown = log.find("stub: shutdown after");
    ASSERT_NE(shutdown, std::string::npos) << log;
    // The search begins at the game's shutdown line, so the warnings must come after it, directly
    // one after another and with the models before the system.
    EXPECT_NE(log.find(model + model + system, shutdown), std::string::npos) << log;
    const auto count = [&log](const std::string& line) {
        int n = 0;
        for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("stub: forget\n"), 2) << log;
    // Exact counts over the whole log rule out a warning given twice or too early, and one for the
    // spiral that the game deleted.
    EXPECT_EQ(count(model), 2) << log;
    EXPECT_EQ(count(system), 1) << log;
}

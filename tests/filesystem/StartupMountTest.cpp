// The engine mounts "Data" and then "Data/data.qjv" before it makes its window, so a missing
// archive ends start-up with its error in the log even without a display.
#include "ArchiveWriters.h"
#include "ScratchDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace
{
    namespace fs = std::filesystem;

    // The program and its libraries copied into dir, run there with no display; returns its log.
    std::string RunProgramIn(const ScratchDir& dir)
    {
        for (const char* name : {"vandrel", "game.so", "libplatform.so"})
            fs::copy_file(fs::path(VANDREL_BIN_DIR) / name, dir / name, fs::copy_options::overwrite_existing);
        dir.MakeDir("run");
        const std::string command = "cd '" + dir.Path() + "' && env -u DISPLAY XDG_RUNTIME_DIR='" + (dir / "run") +
                                    "' CI=true SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 60 ./vandrel "
                                    ">/dev/null 2>&1";
        const int status = std::system(command.c_str());
        EXPECT_NE(status, -1);
        std::ifstream in(dir / "vandrel.log");
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    bool ProgramBuilt()
    {
        return fs::exists(fs::path(VANDREL_BIN_DIR) / "vandrel") && fs::exists(fs::path(VANDREL_BIN_DIR) / "game.so");
    }
}

TEST(StartupMount, MissingDataDirectoryEndsStartUp)
{
    if (!ProgramBuilt())
        GTEST_SKIP() << "the program is not built";
    ScratchDir dir;
    const std::string log = RunProgramIn(dir);
    EXPECT_EQ(log.substr(0, log.find('\n')),
              "Could not determine archive type from extension or archive type not supported: Data");
}

TEST(StartupMount, MissingArchiveEndsStartUp)
{
    if (!ProgramBuilt())
        GTEST_SKIP() << "the program is not built";
    ScratchDir dir;
    dir.Write("data/textures/wall.tga", "loose");
    const std::string log = RunProgramIn(dir);
    EXPECT_EQ(log.substr(0, log.find('\n')), "Could not open Data/data.qjv.");
    EXPECT_EQ(log.find("game loaded"), std::string::npos);
}

TEST(StartupMount, BrokenArchiveEndsStartUp)
{
    if (!ProgramBuilt())
        GTEST_SKIP() << "the program is not built";
    ScratchDir dir;
    dir.Write("Data/DATA.QJV", std::string(100, 'x'));
    const std::string log = RunProgramIn(dir);
    EXPECT_EQ(log.substr(0, log.find('\n')), "Could not open Data/data.qjv.");
}

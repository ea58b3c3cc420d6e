// What the sound tests share: the null output for the whole program, files served from memory
// through the library's callbacks, MP3 fixtures, and waiting on a condition of the output.
#pragma once

#include "ScratchDir.h"
#include "WavFiles.h"
#include "platform/fmod.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace SoundTest
{
    // The null output unless a test program chose another before its first sound.
    inline const bool g_nullOutput = (setenv("ALSOFT_DRIVERS", "null", 0), true);

    // Files the callbacks serve, by name; handles are index + 1 into the open list.
    struct MemoryFiles
    {
        struct Open
        {
            const std::string* bytes = nullptr;
            size_t position = 0;
        };
        static inline std::map<std::string, std::string> files;
        static inline std::vector<Open> open;
        static inline int opens = 0, closes = 0, reads = 0;

        static void Reset()
        {
            files.clear();
            open.clear();
            opens = closes = reads = 0;
        }

        static unsigned OpenFile(const char* name)
        {
            auto it = files.find(name);
            if (it == files.end())
                return 0;
            ++opens;
            open.push_back(Open{&it->second, 0});
            return unsigned(open.size());
        }
        static void CloseFile(unsigned handle)
        {
            ++closes;
            open[handle - 1].bytes = nullptr;
        }
        static int ReadFile(void* buffer, int size, unsigned handle)
        {
            ++reads;
            Open& f = open[handle - 1];
            const size_t n = std::min(size_t(size), f.bytes->size() - std::min(f.position, f.bytes->size()));
            std::copy_n(f.bytes->data() + f.position, n, static_cast<char*>(buffer));
            f.position += n;
            return int(n);
        }
        static int SeekFile(unsigned handle, int position, signed char mode)
        {
            Open& f = open[handle - 1];
            const long base = mode == 1 ? long(f.position) : mode == 2 ? long(f.bytes->size()) : 0;
            f.position = size_t(std::max(0L, base + position));
            return 1;
        }
        static int TellFile(unsigned handle) { return int(open[handle - 1].position); }

        static void Install()
        {
            FSOUND_File_SetCallbacks(OpenFile, CloseFile, ReadFile, SeekFile, TellFile);
        }
    };

    // Calls update until done() holds; false after 'limit' seconds of it not holding.
    template <typename Done, typename Update>
    bool WaitFor(Done done, Update update, double limit = 10.0)
    {
        const auto start = std::chrono::steady_clock::now();
        while (!done())
        {
            update();
            if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > limit)
                return false;
        }
        return true;
    }

    template <typename Done>
    bool WaitFor(Done done, double limit = 10.0)
    {
        return WaitFor(done, [] { FSOUND_Update(); }, limit);
    }

    // An MP3 of the WAV bytes, encoded with lame; empty where lame is not installed.
    inline std::string EncodeMp3(const std::string& wavBytes)
    {
        const std::string lame = VANDREL_LAME_PATH;
        if (lame.empty())
            return "";
        ScratchDir dir;
        const std::string wav = dir.Write("in.wav", wavBytes);
        const std::string mp3 = dir / "out.mp3";
        const std::string command = "'" + lame + "' --quiet -b 128 '" + wav + "' '" + mp3 + "'";
        if (std::system(command.c_str()) != 0)
            return "";
        return ReadFileBytes(mp3);
    }
}

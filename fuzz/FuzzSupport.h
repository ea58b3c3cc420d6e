// What every fuzz target shares: the readers write each refusal to the error stream, which a run of
// millions of inputs does not need (sanitizer reports go to the error descriptor itself).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <streambuf>

namespace VandrelFuzz
{
    class NullBuffer : public std::streambuf
    {
    protected:
        int overflow(int c) override { return traits_type::not_eof(c); }
        std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
    };

    inline void QuietStreams()
    {
        static NullBuffer sink;
        std::cerr.rdbuf(&sink);
        std::clog.rdbuf(&sink);
        std::cout.rdbuf(&sink);
    }

    // Reads fixed-size values off the end of the input (so the front stays the file as it is).
    class Tail
    {
    public:
        Tail(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

        template <typename T>
        T Take()
        {
            T value{};
            if (m_size >= sizeof(T))
            {
                m_size -= sizeof(T);
                std::memcpy(&value, m_data + m_size, sizeof(T));
            }
            return value;
        }

    private:
        const uint8_t* m_data;
        size_t m_size;
    };
}

#define VANDREL_FUZZ_QUIET()                                   \
    extern "C" int LLVMFuzzerInitialize(int*, char***)         \
    {                                                          \
        VandrelFuzz::QuietStreams();                           \
        return 0;                                              \
    }

#include <cstdio>
#include <string>
#include <unistd.h>

namespace VandrelFuzz
{
    // The readers that take a path get the input as a file of this process's own, removed when
    // the run ends.
    inline std::string WriteTempFile(const uint8_t* data, size_t size, const char* extension)
    {
        struct Remover
        {
            std::string path;
            ~Remover()
            {
                if (!path.empty())
                    std::remove(path.c_str());
            }
        };
        static Remover made;
        const std::string path = "/tmp/vandrel-fuzz-" + std::to_string(getpid()) + extension;
        made.path = path;
        if (FILE* f = std::fopen(path.c_str(), "wb"))
        {
            if (size)
                std::fwrite(data, 1, size, f);
            std::fclose(f);
        }
        return path;
    }
}

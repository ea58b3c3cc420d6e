// Helpers shared by the file-system tests.
#pragma once

#include "filesystem/File.h"

#include <exception>
#include <memory>
#include <string>

template <typename F>
std::string ErrorOf(F&& f)
{
    try
    {
        f();
    }
    catch (const std::exception& e)
    {
        return e.what();
    }
    return "<nothing thrown>";
}

inline bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Everything a file delivers from its current position, read in small pieces.
inline std::string ReadRest(Vandrel::File* file)
{
    std::string text;
    char buffer[7];
    while (unsigned count = file->Read(buffer, sizeof(buffer)))
        text.append(buffer, count);
    return text;
}

inline std::string ReadAll(Vandrel::File* owned)
{
    std::unique_ptr<Vandrel::File> file(owned);
    return ReadRest(file.get());
}

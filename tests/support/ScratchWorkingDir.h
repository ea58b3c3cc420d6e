// A scratch directory that is the working directory for the life of the object (the game reads
// and writes its plain files, such as "input.ini", there).
#pragma once

#include "ScratchDir.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

#include <unistd.h>

class ScratchWorkingDir : public ScratchDir
{
public:
    ScratchWorkingDir()
    {
        char* previous = getcwd(nullptr, 0);
        if (!previous)
            throw std::runtime_error("getcwd failed");
        m_previous = previous;
        std::free(previous);
        if (chdir(Path().c_str()) != 0)
            throw std::runtime_error("chdir failed");
    }
    ~ScratchWorkingDir()
    {
        if (chdir(m_previous.c_str()) != 0)
            std::abort();
    }

private:
    std::string m_previous;
};

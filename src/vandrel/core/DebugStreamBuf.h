// The stream buffer under both standard streams: every flush hands the buffered text on as one
// chunk, to the log file (flushed at once) and, in the debug configuration, to the debugger. Text
// flushed while no console exists is held back for it.
#pragma once

#include "platform/String.h"

#include <fstream>
#include <sstream>

namespace Vandrel
{
    class DebugStreamBuf : public std::stringbuf
    {
    public:
        // Opens the log with truncation; a log that cannot be opened is left out.
        explicit DebugStreamBuf(const char* fileName);

        // The text held back for the console.
        const String& GetHeld() const { return m_held; }

    protected:
        int sync() override;

    private:
        String m_held;
        std::ofstream m_ofs;
    };
}

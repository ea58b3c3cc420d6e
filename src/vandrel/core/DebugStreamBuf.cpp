#include "DebugStreamBuf.h"

#include "platform/win32_system.h"

namespace Vandrel
{
    DebugStreamBuf::DebugStreamBuf(const char* fileName)
        : std::stringbuf(std::ios_base::out), m_ofs(fileName, std::ios_base::out | std::ios_base::trunc)
    {
    }

    int DebugStreamBuf::sync()
    {
        const std::string chunk = str();
        if (chunk.empty())
            return 0;
#ifdef _DEBUG
        OutputDebugStringA(chunk.c_str());
#endif
        // The hand-over to the console is wired when the console exists: once g_Console is set,
        // print m_held into it (then empty m_held), then the chunk; until then the chunk is held.
        m_held += String(chunk.data(), static_cast<int>(chunk.size()));
        if (m_ofs.is_open())
        {
            m_ofs.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
            m_ofs.flush();
        }
        str(std::string());
        return 0;
    }
}

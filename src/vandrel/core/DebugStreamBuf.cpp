#include "DebugStreamBuf.h"

#include "console/Console.h"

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
        // Held back until the console exists, then printed into it before the first later chunk.
        // A console that has been deleted gets nothing.
        const String text(chunk.data(), static_cast<int>(chunk.size()));
        if (!g_Console)
        {
            m_held += text;
        }
        else if (Console::Exists(g_Console))
        {
            if (!m_held.IsEmpty())
            {
                const String held = m_held;
                m_held.Empty();
                g_Console->Print(held);
            }
            g_Console->Print(text);
        }
        if (m_ofs.is_open())
        {
            m_ofs.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
            m_ofs.flush();
        }
        str(std::string());
        return 0;
    }
}

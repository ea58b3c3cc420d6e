#include "filesystem/WildcardMatch.h"

#include <cctype>

namespace Vandrel
{
    namespace
    {
        bool SameNoCase(char a, char b)
        {
            return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        }
    }

    bool WildcardMatch(const char* p, const char* n)
    {
        while (*n && *p != '*')
        {
            if (*p != '?' && !SameNoCase(*p, *n))
                return false;
            ++p;
            ++n;
        }

        const char* m = nullptr;
        const char* c = nullptr;
        while (*n)
        {
            if (*p == '*')
            {
                if (!*++p)
                    return true;
                m = p;
                c = n + 1;
            }
            else if (*p == '?' || SameNoCase(*p, *n))
            {
                ++p;
                ++n;
            }
            else
            {
                p = m;
                n = c++;
            }
        }

        while (*p == '*')
            ++p;
        return !*p;
    }
}

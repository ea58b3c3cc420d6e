/*
 * Compares the part before the first '*' directly, then tries each later part from successive
 * places in the name, so only the latest '*' needs a way back.
 */
#include "filesystem/WildcardMatch.h"

namespace Vandrel
{
    namespace
    {
        // Letter case as the C locale has it: only A to Z change.
        char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
        bool SameNoCase(char a, char b) { return a == b || Lower(a) == Lower(b); }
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
                // Retries one character further on: for "*.pak" and "a.b.pak" the tries start at
                // 0, 1, 2 and 3, and the last one matches. m is set by now, as this loop can only
                // begin at a '*'.
                p = m;
                n = c++;
            }
        }

        while (*p == '*')
            ++p;
        return !*p;
    }
}

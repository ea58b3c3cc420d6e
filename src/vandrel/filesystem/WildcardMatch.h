#pragma once

namespace Vandrel
{
    // '*' matches any run of characters (also none), '?' any one; other characters match
    // themselves without regard to case.
    bool WildcardMatch(const char* pattern, const char* name);
}

// Argument extraction for console items.
#pragma once

#include "Exception.h"
#include "platform/String.h"

namespace Vandrel
{
    // The next argument of args from pos, advancing pos. Blanks before it are skipped; a token in
    // double quotes (or any token when untilQuote is set) runs up to the next double quote, any
    // other up to the next blank or quote. At the end of the text the empty token comes back once
    // and pos becomes -1; a further call raises LogicError.
    inline String NextToken(const String& args, int& pos, bool untilQuote)
    {
        if (pos < 0)
            throw LogicError("Not enough arguments.");

        const int length = args.GetLength();
        const char* text = args.GetString();
        while (pos < length && text[pos] == ' ')
            ++pos;

        const bool quoted = pos < length && text[pos] == '"';
        const bool quoteOnly = untilQuote || quoted;
        auto isDelimiter = [quoteOnly](char ch) { return ch == '"' || (!quoteOnly && ch == ' '); };
        if (quoted)
            ++pos;

        while (pos < length && isDelimiter(text[pos]))
            ++pos;
        if (pos >= length)
        {
            pos = -1;
            return String();
        }

        const int start = pos;
        while (pos < length && !isDelimiter(text[pos]))
            ++pos;
        String token = args.Mid(start, pos - start);
        ++pos;
        return token;
    }
}

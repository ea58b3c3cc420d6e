// Console values to and from text. A value must use up its whole text but for trailing white
// space; numbers take no leading white space; bool is "1" or "0"; a String is one word. Floating
// point values are written in the shortest form that reads back to the same value.
#pragma once

#include "Exception.h"
#include "NextToken.h"
#include "platform/String.h"

#include <boost/lexical_cast.hpp>

#include <charconv>
#include <cmath>
#include <string>
#include <string_view>
#include <type_traits>

namespace Vandrel
{
    namespace ConsoleConversionDetail
    {
        inline bool IsSpace(char ch)
        {
            return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r';
        }

        inline std::string_view TrimTrailingSpace(std::string_view text)
        {
            while (!text.empty() && IsSpace(text.back()))
                text.remove_suffix(1);
            return text;
        }

        // One word with white space before it; false when more than one word is left.
        inline bool ReadWord(std::string_view text, String& word)
        {
            text = TrimTrailingSpace(text);
            while (!text.empty() && IsSpace(text.front()))
                text.remove_prefix(1);
            for (char ch : text)
                if (IsSpace(ch))
                    return false;
            word = String(text);
            return true;
        }
    }

    // Raises LogicError "Cannot convert value to string." when the value has no text form.
    template <typename T>
    String ToString(T value)
    {
        try
        {
            if constexpr (std::is_same_v<T, String>)
            {
                return value;
            }
            else if constexpr (std::is_floating_point_v<T>)
            {
                char text[64];
                const std::to_chars_result result = std::to_chars(text, text + sizeof(text), value);
                if (result.ec != std::errc())
                    throw boost::bad_lexical_cast();
                return String(text, static_cast<int>(result.ptr - text));
            }
            else
            {
                return String(boost::lexical_cast<std::string>(value));
            }
        }
        catch (const boost::bad_lexical_cast&)
        {
            throw LogicError("Cannot convert value to string.");
        }
    }

    // Raises LogicError "Bad token: " + token when the token does not convert. Floating point
    // values must be finite.
    template <typename T>
    T FromString(String token)
    {
        using namespace ConsoleConversionDetail;
        const std::string_view text(token.GetString(), token.GetLength());
        if constexpr (std::is_same_v<T, String>)
        {
            String word;
            if (ReadWord(text, word))
                return word;
        }
        else
        {
            try
            {
                const std::string_view value = TrimTrailingSpace(text);
                T result = boost::lexical_cast<T>(value.data(), value.size());
                if constexpr (std::is_floating_point_v<T>)
                {
                    if (!std::isfinite(result))
                        throw boost::bad_lexical_cast();
                }
                return result;
            }
            catch (const boost::bad_lexical_cast&)
            {
            }
        }
        throw LogicError("Bad token: " + token);
    }

    // The argument text of an item as one value: the text without its leading blanks and an
    // opening double quote, up to the next double quote or the end.
    template <typename T>
    T ArgumentFromString(const String& args)
    {
        int pos = 0;
        return FromString<T>(NextToken(args, pos, true));
    }
}

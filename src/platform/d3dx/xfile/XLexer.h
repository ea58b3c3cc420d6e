// The tokens of a text .x file, read through the shared lexer of the text formats.
#pragma once

#include "text/TextLexer.h"

#include <stdexcept>
#include <string>
#include <string_view>

namespace platform::xfile
{
    // A fault in a .x file, with the line it was found on.
    class XFileError : public std::runtime_error
    {
    public:
        XFileError(int line, const std::string& message)
            : std::runtime_error("line " + std::to_string(line) + ": " + message), m_line(line)
        {
        }
        int Line() const { return m_line; }

    private:
        int m_line;
    };

    enum class TokenKind
    {
        End,
        Name,     // template, object and member names, keywords
        Number,   // text as written: 12, -0.5, 1e-3
        String,   // without its quotes
        Guid,     // without its angle brackets
        Punct,    // any other single character
    };

    struct Token
    {
        TokenKind kind = TokenKind::End;
        std::string text;
        int line = 0;

        bool Is(char punct) const { return kind == TokenKind::Punct && text.size() == 1 && text[0] == punct; }
    };

    // Comments start with // or # and run to the line end; names may hold '-' and '.' after their
    // first character; numbers may carry a sign.
    class XLexer
    {
    public:
        explicit XLexer(std::string_view text, int firstLine = 1);

        // The next token; End at the end of the text. Throws XFileError on an unclosed string or GUID.
        Token Next();
        const Token& Peek();

    private:
        static Token Convert(const TextFormat::Token& token);

        TextFormat::Lexer m_lexer;
        Token m_peeked;
        bool m_hasPeeked = false;
    };
}

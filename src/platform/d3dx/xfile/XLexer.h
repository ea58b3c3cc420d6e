// The tokens of a text .x file. The parser reads them through this one small interface.
#pragma once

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
        Punct,    // one of { } ; , [ ]
    };

    struct Token
    {
        TokenKind kind = TokenKind::End;
        std::string_view text;
        int line = 0;

        bool Is(char punct) const { return kind == TokenKind::Punct && text.size() == 1 && text[0] == punct; }
    };

    // Splits the body of a text .x file (after its 16-byte header) into tokens; comments start
    // with // or # and run to the line end.
    class XLexer
    {
    public:
        XLexer(std::string_view text, int firstLine = 1) : m_text(text), m_line(firstLine) {}

        // The next token; End at the end of the text. Throws XFileError on a character no token
        // starts with, an unclosed string or GUID.
        Token Next();
        const Token& Peek();
        int Line() const { return m_line; }

    private:
        Token Scan();

        std::string_view m_text;
        size_t m_pos = 0;
        int m_line;
        bool m_peeked = false;
        Token m_next;
    };
}

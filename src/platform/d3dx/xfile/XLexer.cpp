#include "XLexer.h"

namespace platform::xfile
{
    namespace
    {
        bool IsNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
        bool IsDigit(char c) { return c >= '0' && c <= '9'; }
        bool IsNameChar(char c) { return IsNameStart(c) || IsDigit(c) || c == '-' || c == '.'; }
        bool IsNumberChar(char c)
        {
            return IsDigit(c) || c == '.' || c == 'e' || c == 'E' || c == '-' || c == '+';
        }
    }

    const Token& XLexer::Peek()
    {
        if (!m_peeked)
        {
            m_next = Scan();
            m_peeked = true;
        }
        return m_next;
    }

    Token XLexer::Next()
    {
        if (m_peeked)
        {
            m_peeked = false;
            return m_next;
        }
        return Scan();
    }

    Token XLexer::Scan()
    {
        const size_t n = m_text.size();
        for (;;)
        {
            while (m_pos < n && (m_text[m_pos] == ' ' || m_text[m_pos] == '\t' || m_text[m_pos] == '\r' ||
                                 m_text[m_pos] == '\n'))
            {
                if (m_text[m_pos] == '\n')
                    ++m_line;
                ++m_pos;
            }
            const bool slashes = m_pos + 1 < n && m_text[m_pos] == '/' && m_text[m_pos + 1] == '/';
            if (m_pos < n && (m_text[m_pos] == '#' || slashes))
            {
                while (m_pos < n && m_text[m_pos] != '\n')
                    ++m_pos;
                continue;
            }
            break;
        }
        Token token;
        token.line = m_line;
        if (m_pos >= n)
            return token;
        const char c = m_text[m_pos];
        const size_t start = m_pos;
        if (c == '{' || c == '}' || c == ';' || c == ',' || c == '[' || c == ']')
        {
            ++m_pos;
            token.kind = TokenKind::Punct;
            token.text = m_text.substr(start, 1);
        }
        else if (c == '"')
        {
            const size_t close = m_text.find('"', start + 1);
            if (close == std::string_view::npos)
                throw XFileError(m_line, "unclosed string");
            for (size_t i = start; i < close; ++i)
                if (m_text[i] == '\n')
                    ++m_line;
            token.kind = TokenKind::String;
            token.text = m_text.substr(start + 1, close - start - 1);
            m_pos = close + 1;
        }
        else if (c == '<')
        {
            const size_t close = m_text.find('>', start + 1);
            if (close == std::string_view::npos || close - start > 64)
                throw XFileError(m_line, "unclosed GUID");
            token.kind = TokenKind::Guid;
            token.text = m_text.substr(start + 1, close - start - 1);
            m_pos = close + 1;
        }
        else if (IsNameStart(c))
        {
            while (m_pos < n && IsNameChar(m_text[m_pos]))
                ++m_pos;
            token.kind = TokenKind::Name;
            token.text = m_text.substr(start, m_pos - start);
        }
        else if (IsDigit(c) || c == '-' || c == '+' || c == '.')
        {
            ++m_pos;
            while (m_pos < n && (IsNumberChar(m_text[m_pos]) || IsNameChar(m_text[m_pos])))
                ++m_pos;
            token.kind = TokenKind::Number;
            token.text = m_text.substr(start, m_pos - start);
        }
        else
        {
            throw XFileError(m_line, std::string("unexpected character '") + c + "'");
        }
        return token;
    }
}

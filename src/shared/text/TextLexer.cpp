/*
 * Cuts a text held in memory into tokens, moving one position and one line count forward through
 * it. Next and Peek both get their tokens from Read, which skips space and comments and then picks
 * the kind by the first character; Peek stores the result and the following Next hands it out.
 * ReadBlock moves the same position but returns raw text, so it must not run while a peeked token
 * waits.
 */
#include "text/TextLexer.h"

#include <cctype>
#include <cstdlib>

namespace TextFormat
{
    namespace
    {
        // The casts matter: the ctype functions are undefined for a negative char, which a byte
        // above 127 can be.
        bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
        bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }
        bool IsNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
    }

    Lexer::Lexer(std::string_view text, const LexerOptions& options, int firstLine)
        : m_text(text), m_options(options), m_line(firstLine)
    {
    }

    Token Lexer::Next()
    {
        if (m_hasPeeked)
        {
            m_hasPeeked = false;
            return std::move(m_peeked);
        }
        return Read();
    }

    const Token& Lexer::Peek()
    {
        if (!m_hasPeeked)
        {
            // The flag is set after Read returns, so a LexError leaves no half-made token marked
            // as peeked.
            m_peeked = Read();
            m_hasPeeked = true;
        }
        return m_peeked;
    }

    void Lexer::SkipSpace()
    {
        while (m_pos < m_text.size())
        {
            const char c = m_text[m_pos];
            const bool lineComment = (c == '/' && m_text.compare(m_pos, 2, "//") == 0) ||
                                     (c == '#' && m_options.hashComments);
            // Tested before IsSpace, which also accepts '\n' and would skip it without counting
            // the line.
            if (c == '\n')
            {
                ++m_line;
                ++m_pos;
            }
            else if (IsSpace(c))
                ++m_pos;
            else if (lineComment)
            {
                // Stops on the newline and leaves it to the outer loop, which counts it.
                while (m_pos < m_text.size() && m_text[m_pos] != '\n')
                    ++m_pos;
            }
            else if (m_options.blockComments && m_text.compare(m_pos, 2, "/*") == 0)
            {
                const size_t end = m_text.find("*/", m_pos + 2);
                if (end == std::string::npos)
                    throw LexError(m_line, "comment not closed");
                for (size_t i = m_pos; i < end; ++i)
                    if (m_text[i] == '\n')
                        ++m_line;
                m_pos = end + 2;
            }
            else
                break;
        }
    }

    void Lexer::ReadDelimited(Token& token, char close, TokenKind kind, const char* what)
    {
        // There are no escapes: a backslash is an ordinary character. For "ab" in quotes at
        // position 0, end stops at 3, the text is the 2 characters from 1, and m_pos becomes 4.
        size_t end = m_pos + 1;
        while (end < m_text.size() && m_text[end] != close && m_text[end] != '\n')
            ++end;
        if (end >= m_text.size() || m_text[end] != close)
            throw LexError(m_line, std::string("unterminated ") + what);
        token.kind = kind;
        token.text = m_text.substr(m_pos + 1, end - m_pos - 1);
        m_pos = end + 1;
    }

    Token Lexer::Read()
    {
        SkipSpace();
        Token token;
        // Taken after SkipSpace, so it is the line of the token's first character. At the end of
        // the text the token keeps its default kind, End.
        token.line = m_line;
        if (m_pos >= m_text.size())
            return token;
        const char c = m_text[m_pos];
        const auto isWordPunct = [&](char ch) { return m_options.wordPunctuation.find(ch) != std::string_view::npos; };
        // These two tell a number from punctuation: digitAt1 admits ".5" and "-5", pointDigitAt1
        // admits "-.5".
        const bool digitAt1 = m_pos + 1 < m_text.size() && IsDigit(m_text[m_pos + 1]);
        const bool pointDigitAt1 =
            m_pos + 2 < m_text.size() && m_text[m_pos + 1] == '.' && IsDigit(m_text[m_pos + 2]);

        if (c == '"')
            ReadDelimited(token, '"', TokenKind::String, "quoted string");
        else if (c == '<' && m_options.guids)
            ReadDelimited(token, '>', TokenKind::Guid, "GUID");
        else if (m_options.words)
        {
            if (isWordPunct(c))
            {
                token.kind = TokenKind::Punct;
                token.text = std::string(1, c);
                ++m_pos;
                return token;
            }
            // Takes at least one character, since space, quotes and punctuators were handled
            // above. Comments are not looked for inside a word, so "a//b" stays whole.
            size_t end = m_pos;
            while (end < m_text.size() && !IsSpace(m_text[end]) && m_text[end] != '"' && !isWordPunct(m_text[end]))
                ++end;
            token.kind = TokenKind::Word;
            token.text = m_text.substr(m_pos, end - m_pos);
            m_pos = end;
        }
        else if (IsNameStart(c))
        {
            const size_t start = m_pos;
            while (m_pos < m_text.size() &&
                   (std::isalnum(static_cast<unsigned char>(m_text[m_pos])) || m_text[m_pos] == '_' ||
                    m_options.nameChars.find(m_text[m_pos]) != std::string_view::npos))
                ++m_pos;
            token.kind = TokenKind::Identifier;
            token.text = m_text.substr(start, m_pos - start);
        }
        else if (IsDigit(c) || (c == '.' && digitAt1) ||
                 (m_options.signedNumbers && (c == '-' || c == '+') && (digitAt1 || pointDigitAt1)))
        {
            // strtod decides where the number ends, exponent included. For "1.0f;" it takes 3
            // characters, the text is "1.0", and the 'f' is then stepped over.
            const char* begin = m_text.c_str() + m_pos;
            char* end = nullptr;
            std::strtod(begin, &end);
            const size_t length = static_cast<size_t>(end - begin);
            token.kind = TokenKind::Number;
            token.text = m_text.substr(m_pos, length);
            m_pos += length;
            // A trailing 'f' as in 1.0f.
            if (m_pos < m_text.size() && (m_text[m_pos] == 'f' || m_text[m_pos] == 'F'))
                ++m_pos;
        }
        else
        {
            token.kind = TokenKind::Punct;
            token.text = std::string(1, c);
            ++m_pos;
        }
        return token;
    }

    Lexer::BlockResult Lexer::ReadBlock(char open, char close, std::string& body)
    {
        // After a Peek, m_pos is already behind the peeked token, and the search for the bracket
        // would start too late.
        if (m_hasPeeked)
            throw std::logic_error("ReadBlock after Peek");
        SkipSpace();
        // The position stays on the character found, so Next can still read it as a token.
        if (m_pos >= m_text.size() || m_text[m_pos] != open)
            return BlockResult::NoOpening;
        ++m_pos;
        const size_t start = m_pos;
        // For "{a{b}c}" depth goes 1, 2, 1, 0; m_pos ends at 7 and the body is the 5 characters
        // "a{b}c". The two brackets must differ, because open is tested first. Brackets inside
        // quotes or comments count too.
        int depth = 1;
        while (m_pos < m_text.size() && depth > 0)
        {
            const char c = m_text[m_pos];
            if (c == open)
                ++depth;
            else if (c == close)
                --depth;
            else if (c == '\n')
                ++m_line;
            ++m_pos;
        }
        if (depth != 0)
            return BlockResult::NotClosed;
        body = m_text.substr(start, m_pos - 1 - start);
        return BlockResult::Ok;
    }
}

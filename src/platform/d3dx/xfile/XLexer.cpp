/*
 * Adapts the shared text lexer to .x files by choosing its options, mapping its token kinds to the
 * ones the parser uses and rethrowing its errors as XFileError with their line. One token of
 * lookahead is held between Peek and Next.
 */
#include "XLexer.h"

namespace platform::xfile
{
    namespace
    {
        TextFormat::LexerOptions Options()
        {
            TextFormat::LexerOptions options;
            options.hashComments = true;
            options.guids = true;
            options.signedNumbers = true;
            options.nameChars = "-.";
            return options;
        }
    }

    XLexer::XLexer(std::string_view text, int firstLine) : m_lexer(text, Options(), firstLine) {}

    Token XLexer::Convert(const TextFormat::Token& token)
    {
        Token out;
        out.text = token.text;
        out.line = token.line;
        switch (token.kind)
        {
        case TextFormat::TokenKind::End: out.kind = TokenKind::End; break;
        case TextFormat::TokenKind::Identifier: out.kind = TokenKind::Name; break;
        case TextFormat::TokenKind::Number: out.kind = TokenKind::Number; break;
        case TextFormat::TokenKind::String: out.kind = TokenKind::String; break;
        case TextFormat::TokenKind::Guid: out.kind = TokenKind::Guid; break;
        // Kinds not named above count as punctuation, so the parser rejects them by their text.
        default: out.kind = TokenKind::Punct; break;
        }
        return out;
    }

    const Token& XLexer::Peek()
    {
        if (!m_hasPeeked)
        {
            // Next reads from the lexer here because the flag is still false. It is set only
            // afterwards, so an exception leaves no stale token behind.
            m_peeked = Next();
            m_hasPeeked = true;
        }
        return m_peeked;
    }

    Token XLexer::Next()
    {
        if (m_hasPeeked)
        {
            m_hasPeeked = false;
            return m_peeked;
        }
        try
        {
            return Convert(m_lexer.Next());
        }
        catch (const TextFormat::LexError& e)
        {
            throw XFileError(e.Line(), e.what());
        }
    }
}

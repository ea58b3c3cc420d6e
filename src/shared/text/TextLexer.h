// Tokens of the text formats: the effect language, the level sources and the .x text format.
//
//   TextFormat::LexerOptions options;
//   options.guids = true;                           // <3D82AB43-62DA-11CF-AB39-0020AF71E433>
//   TextFormat::Lexer lexer(text, options);
//   for (TextFormat::Token t = lexer.Next(); t.kind != TextFormat::TokenKind::End; t = lexer.Next())
//       ...                                         // t.text, t.line
//
// Space separates tokens; "//" starts a comment to the end of its line. A malformed token (a string
// or GUID not closed on its line, a block comment not closed) raises LexError with its line.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace TextFormat
{
    enum class TokenKind
    {
        End,         // no more text
        Identifier,  // a letter or '_', then letters, digits, '_' and LexerOptions::nameChars
        Number,      // as strtod reads it; a trailing 'f' is dropped from the text
        String,      // "..." on one line; text is what lies between the quotes
        Guid,        // <...> on one line (LexerOptions::guids); text is what lies between the brackets
        Punct,       // any other single character: { } ; , ( ) [ ] = ...
        Word,        // LexerOptions::words: a run of characters up to space, a quote or a punctuator
    };

    struct Token
    {
        TokenKind kind = TokenKind::End;
        std::string text;
        int line = 1;

        bool Is(TokenKind k, std::string_view t) const { return kind == k && text == t; }
        bool IsPunct(char c) const { return kind == TokenKind::Punct && text.size() == 1 && text[0] == c; }
        bool IsIdentifier(std::string_view t) const { return Is(TokenKind::Identifier, t); }
    };

    struct LexerOptions
    {
        bool blockComments = false;   // /* ... */
        bool hashComments = false;    // '#' to the end of the line
        bool guids = false;           // <...> is one Guid token
        bool signedNumbers = false;   // "-1.5" is one Number (otherwise '-' is punctuation)
        std::string_view nameChars;   // characters allowed inside identifiers besides [A-Za-z0-9_]
        // Words instead of identifiers and numbers: every run of characters that is not space, '"'
        // or one of these punctuators is one Word; the punctuators are single Punct tokens.
        bool words = false;
        std::string_view wordPunctuation = "{}()";
    };

    // What went wrong and on which line; the reader of the format adds the file name.
    class LexError : public std::runtime_error
    {
    public:
        LexError(int line, const std::string& message) : std::runtime_error(message), m_line(line) {}
        int Line() const { return m_line; }

    private:
        int m_line;
    };

    class Lexer
    {
    public:
        explicit Lexer(std::string_view text, const LexerOptions& options = {}, int firstLine = 1);

        // The next token; End (with the last line) once the text is used up.
        Token Next();
        // The token Next would return, without taking it.
        const Token& Peek();
        // The line the lexer stands on (after the last token taken or peeked).
        int Line() const { return m_line; }

        // Raw text between a pair of brackets, nested pairs included (a shader body). Only after
        // Next, with no token peeked: skips space and comments, then wants the opening bracket.
        enum class BlockResult
        {
            Ok,
            NoOpening,
            NotClosed,
        };
        BlockResult ReadBlock(char open, char close, std::string& body);

    private:
        void SkipSpace();
        Token Read();
        void ReadDelimited(Token& token, char close, TokenKind kind, const char* what);

        std::string m_text;   // owned: strtod needs a terminated buffer
        LexerOptions m_options;
        size_t m_pos = 0;
        int m_line;
        Token m_peeked;
        bool m_hasPeeked = false;
    };
}

/*
 * Checks the lexer shared by three text formats by comparing its tokens, written as short strings,
 * with tables of expected ones. Each table row names a format, which is turned into lexer options,
 * and a failing row prints its source text. Beyond plain splitting, the tests pin down the line
 * numbers of tokens and errors, looking ahead without taking a token, and reading a bracketed
 * block raw. Looking ahead and raw reading do not mix: a block must be read straight after a token
 * was taken.
 */
#include "text/TextLexer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace TextFormat;

namespace
{
    enum class Format
    {
        Effect,
        Level,
        Model,
    };

    // Starts from the lexer's defaults and switches on what the format needs. The same characters
    // then split differently: "-3" is a sign and a number in an effect, "-16" one word in a level
    // and "-1.0" one number in a model.
    LexerOptions OptionsFor(Format format)
    {
        LexerOptions options;
        switch (format)
        {
        case Format::Effect:
            options.blockComments = true;
            break;
        case Format::Level:
            options.words = true;
            break;
        case Format::Model:
            options.guids = true;
            options.hashComments = true;
            options.signedNumbers = true;
            // Keeps "body-mesh" in one piece. A hyphen that leads a name is still punctuation, as
            // the "- 1 -x" case shows.
            options.nameChars = "-";
            break;
        }
        return options;
    }

    // Each token as "K:text@line": I identifier, N number, S string, G GUID, P punctuation, W word.
    std::string Describe(const Token& t)
    {
        // The kind's numeric value picks the letter, so this string must follow the order of
        // TokenKind's enumerators; E stands for End.
        const char* kinds = "EINSGPW";
        return std::string(1, kinds[static_cast<int>(t.kind)]) + ":" + t.text + "@" + std::to_string(t.line);
    }

    // Collects tokens up to the end marker, which is left out of the result. A LexError passes
    // through to the caller, and the tokens read so far are lost with it.
    std::vector<std::string> Lex(const std::string& text, Format format)
    {
        Lexer lexer(text, OptionsFor(format));
        std::vector<std::string> tokens;
        for (Token t = lexer.Next(); t.kind != TokenKind::End; t = lexer.Next())
            tokens.push_back(Describe(t));
        return tokens;
    }
}

TEST(TextLexer, SplitsEachFormatIntoTokensWithTheirLines)
{
    struct Case
    {
        Format format;
        const char* text;
        std::vector<std::string> tokens;
    };
    const Case cases[] = {
        {Format::Effect, "float4 Diffuse : DIFFUSE = {1, 0.5, .25f};",
         {"I:float4@1", "I:Diffuse@1", "P::@1", "I:DIFFUSE@1", "P:=@1", "P:{@1", "N:1@1", "P:,@1", "N:0.5@1",
          "P:,@1", "N:.25@1", "P:}@1", "P:;@1"}},
        {Format::Effect, "a // to the end\n/* two\nlines */ b[-3]",
         {"I:a@1", "I:b@3", "P:[@3", "P:-@3", "N:3@3", "P:]@3"}},
        {Format::Effect, "x#y", {"I:x@1", "P:#@1", "I:y@1"}},
        {Format::Level, "{\n\"classname\" \"worldspawn\"\n( -16 0.5 8 ) e1u1/floor+0 -1.5e2\n}",
         {"P:{@1", "S:classname@2", "S:worldspawn@2", "P:(@3", "W:-16@3", "W:0.5@3", "W:8@3", "P:)@3",
          "W:e1u1/floor+0@3", "W:-1.5e2@3", "P:}@4"}},
        {Format::Level, "// only a comment\n\"\" a\"b\"", {"S:@2", "W:a@2", "S:b@2"}},
        {Format::Model,
         "template Mesh {\n<3D82AB44-62DA-11CF-AB39-0020AF71E433>\nDWORD nVertices;\n}\n"
         "Mesh body-mesh { 2; -1.0; +0.5, \"tex.png\";; } # end",
         {"I:template@1", "I:Mesh@1", "P:{@1", "G:3D82AB44-62DA-11CF-AB39-0020AF71E433@2", "I:DWORD@3",
          "I:nVertices@3", "P:;@3", "P:}@4", "I:Mesh@5", "I:body-mesh@5", "P:{@5", "N:2@5", "P:;@5",
          "N:-1.0@5", "P:;@5", "N:+0.5@5", "P:,@5", "S:tex.png@5", "P:;@5", "P:;@5", "P:}@5"}},
        {Format::Model, "- 1 -x", {"P:-@1", "N:1@1", "P:-@1", "I:x@1"}},
        {Format::Effect, "", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Lex(c.text, c.format), c.tokens) << c.text;
}

TEST(TextLexer, MalformedTokensNameTheirLine)
{
    struct Case
    {
        Format format;
        const char* text;
        int line;
        const char* message;
    };
    // The line reported is the one where the token or comment began. A string or GUID may not run
    // over a line break: the first two cases do have a closing mark, but on the next line.
    const Case cases[] = {
        {Format::Level, "a\n\"open\nb\"", 2, "unterminated quoted string"},
        {Format::Model, "x\ny\n<3D82AB44-62DA\n>", 3, "unterminated GUID"},
        {Format::Effect, "a\n/* never\nclosed", 2, "comment not closed"},
        {Format::Model, "\"", 1, "unterminated quoted string"},
    };
    for (const Case& c : cases)
    {
        try
        {
            Lex(c.text, c.format);
            // Reached when nothing was thrown. It records the failure and goes on, so the
            // remaining cases still run.
            ADD_FAILURE() << "accepted: " << c.text;
        }
        catch (const LexError& e)
        {
            EXPECT_EQ(e.Line(), c.line) << c.text;
            EXPECT_STREQ(e.what(), c.message) << c.text;
        }
    }
}

TEST(TextLexer, PeekShowsTheNextTokenWithoutTakingIt)
{
    Lexer lexer("a\nb");
    EXPECT_EQ(Describe(lexer.Peek()), "I:a@1");
    EXPECT_EQ(Describe(lexer.Peek()), "I:a@1");
    EXPECT_EQ(Describe(lexer.Next()), "I:a@1");
    EXPECT_EQ(Describe(lexer.Peek()), "I:b@2");
    EXPECT_EQ(Describe(lexer.Next()), "I:b@2");
    // The end marker has a line too, the last one reached.
    const Token end = lexer.Next();
    EXPECT_EQ(end.kind, TokenKind::End);
    EXPECT_EQ(end.line, 2);
}

TEST(TextLexer, ReadsABracketedBlockRawWithNestedPairs)
{
    struct Case
    {
        const char* text;
        Lexer::BlockResult result;
        const char* body;
        const char* after;   // the token after the block
        int afterLine;
    };
    const Case cases[] = {
        {"glsl /* c */ { void main() { if (x) { y; } } } ;", Lexer::BlockResult::Ok,
         " void main() { if (x) { y; } } ", ";", 1},
        {"glsl {\na\n}\nz", Lexer::BlockResult::Ok, "\na\n", "z", 4},
        {"glsl ( x )", Lexer::BlockResult::NoOpening, "", "(", 1},
        {"glsl { { }", Lexer::BlockResult::NotClosed, "", "", 1},
    };
    for (const Case& c : cases)
    {
        Lexer lexer(c.text, OptionsFor(Format::Effect));
        // Takes the word with Next, because ReadBlock refuses to run after a Peek.
        ASSERT_EQ(lexer.Next().text, "glsl");
        std::string body;
        EXPECT_EQ(lexer.ReadBlock('{', '}', body), c.result) << c.text;
        EXPECT_EQ(body, c.body) << c.text;
        const Token after = lexer.Next();
        EXPECT_EQ(after.text, c.after) << c.text;
        EXPECT_EQ(after.line, c.afterLine) << c.text;
    }
}

TEST(TextLexer, ABlockCannotFollowAPeek)
{
    // Peek has already read ahead in the text, so a raw read could not start at the right place;
    // the lexer answers with a logic_error, not a LexError, since the caller is at fault and not
    // the text.
    Lexer lexer("glsl { }");
    lexer.Peek();
    std::string body;
    EXPECT_THROW(lexer.ReadBlock('{', '}', body), std::logic_error);
}

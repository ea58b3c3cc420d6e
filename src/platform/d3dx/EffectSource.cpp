/*
 * Turns the text of an effect file into a tree of parameters, techniques, passes and state
 * assignments, by recursive descent with one token of lookahead. Parse() builds a Parser, whose
 * constructor loads the first token, and Run() picks the parsing method from the token at hand.
 * Each of these methods starts on its first token and leaves the current one just past what it
 * read. Syntax errors, the lexer's included, end the parse as a ParseError with file and line, so
 * no partial tree is returned. State names and value names are stored as written, not checked
 * here.
 */
#include "EffectSource.h"

#include "text/TextLexer.h"

#include <cerrno>
#include <cstdlib>
#include <map>

namespace EffectSource
{
    namespace
    {
        // The largest array size or state index an effect file may write.
        const long long kMaxWhole = 65536;

        using TextFormat::Token;
        using TextFormat::TokenKind;

        TextFormat::LexerOptions EffectLexing()
        {
            TextFormat::LexerOptions options;
            options.blockComments = true;
            return options;
        }

        // The shape of a single value; an array multiplies it through Parameter::elements.
        struct TypeInfo
        {
            ParamClass cls;
            ParamBase base;
            int rows;
            int columns;
        };

        // Built once, on the first call, and keyed by exact spelling, so 'Float4' is an unknown
        // type. Rows times columns gives the float count: float4x3 is 4 x 3 = 12, and 'matrix'
        // equals float4x4 with 16.
        const std::map<std::string, TypeInfo>& Types()
        {
            static const std::map<std::string, TypeInfo> types = {
                {"float", {ParamClass::Scalar, ParamBase::Float, 1, 1}},
                {"float2", {ParamClass::Vector, ParamBase::Float, 1, 2}},
                {"float3", {ParamClass::Vector, ParamBase::Float, 1, 3}},
                {"float4", {ParamClass::Vector, ParamBase::Float, 1, 4}},
                {"float3x3", {ParamClass::Matrix, ParamBase::Float, 3, 3}},
                {"float4x3", {ParamClass::Matrix, ParamBase::Float, 4, 3}},
                {"float3x4", {ParamClass::Matrix, ParamBase::Float, 3, 4}},
                {"float4x4", {ParamClass::Matrix, ParamBase::Float, 4, 4}},
                {"matrix", {ParamClass::Matrix, ParamBase::Float, 4, 4}},
                {"int", {ParamClass::Scalar, ParamBase::Int, 1, 1}},
                {"bool", {ParamClass::Scalar, ParamBase::Bool, 1, 1}},
                {"texture", {ParamClass::Texture, ParamBase::Texture, 1, 1}},
            };
            return types;
        }

        class Parser
        {
        public:
            Parser(const std::string& text, const std::string& fileName)
                : m_lexer(text, EffectLexing()), m_file(fileName)
            {
                // Lexer and file name are already built at this point; Fail() needs the file name
                // if the very first token is bad.
                Advance();
            }

            File Run()
            {
                File file;
                while (m_token.kind != TokenKind::End)
                {
                    // Whatever is not 'technique' is tried as a parameter, so stray text is
                    // reported by ParseParameter(). The two kinds may be mixed in the file.
                    if (IsName("technique"))
                        file.techniques.push_back(ParseTechnique());
                    else
                        file.parameters.push_back(ParseParameter());
                }
                // Runs after the whole text is read, so syntax errors are reported first. As j
                // stays below i, the error points at the later of the two declarations.
                for (size_t i = 0; i < file.parameters.size(); ++i)
                    for (size_t j = 0; j < i; ++j)
                        if (file.parameters[i].name == file.parameters[j].name)
                            Fail(file.parameters[i].line, "parameter '" + file.parameters[i].name + "' declared twice");
                // The token is End by now, so the error carries that token's line.
                if (file.techniques.empty())
                    Fail(m_token.line, "the effect declares no technique");
                return file;
            }

        private:
            [[noreturn]] void Fail(int line, const std::string& what) const
            {
                throw ParseError(m_file + "(" + std::to_string(line) + "): " + what);
            }

            // Runs a lexer call, turning its complaint into this file's error.
            template <typename Call>
            auto Guarded(Call call)
            {
                // Fail() never returns, so the catch path needs no value and the result type is
                // that of the call. Exceptions other than LexError pass through unchanged.
                try
                {
                    return call();
                }
                catch (const TextFormat::LexError& e)
                {
                    Fail(e.Line(), e.what());
                }
            }

            // Describes the current token, so it must run before Advance() replaces it. A string
            // token gets its quotes back: the text abc shows as '"abc"'.
            [[noreturn]] void Unexpected(const std::string& wanted) const
            {
                std::string found = "'" + m_token.text + "'";
                if (m_token.kind == TokenKind::End)
                    found = "the end of the file";
                else if (m_token.kind == TokenKind::String)
                    found = "'\"" + m_token.text + "\"'";
                Fail(m_token.line, "expected " + wanted + ", found " + found);
            }

            bool IsName(const char* name) const { return m_token.IsIdentifier(name); }
            bool IsPunct(char c) const { return m_token.IsPunct(c); }

            void Expect(char c)
            {
                if (!IsPunct(c))
                    Unexpected(std::string("'") + c + "'");
                Advance();
            }

            std::string ExpectName(const char* what)
            {
                if (m_token.kind != TokenKind::Identifier)
                    Unexpected(what);
                // Copied before Advance() overwrites the token.
                std::string name = m_token.text;
                Advance();
                return name;
            }

            // Reads a decimal whole number without a sign; 2.0 and 1e3 are refused although their
            // values are whole. The limit also keeps ValueCount() within int: 65536 elements of
            // float4x4 make 65536 x 16 = 1048576 floats.
            int ExpectInt()
            {
                if (m_token.kind != TokenKind::Number || m_token.text.find_first_of(".eE") != std::string::npos)
                    Unexpected("a whole number");
                // Whole numbers are sizes and indices: anything past kMaxWhole is refused.
                errno = 0;
                // strtoll reports overflow through errno and does not clear it on success, hence
                // the reset above.
                const long long value = std::strtoll(m_token.text.c_str(), nullptr, 10);
                if (errno == ERANGE || value > kMaxWhole)
                    Fail(m_token.line, "number '" + m_token.text + "' is too large");
                Advance();
                return int(value);
            }

            // Serves both initial values and state values. The words true and false count as 1 and
            // 0, so a bool parameter can be initialised by word.
            double ExpectNumber()
            {
                bool negative = false;
                if (IsPunct('-'))
                {
                    negative = true;
                    Advance();
                }
                if (IsName("true") || IsName("false"))
                {
                    const double v = IsName("true") ? 1.0 : 0.0;
                    Advance();
                    return v;
                }
                if (m_token.kind != TokenKind::Number)
                    Unexpected("a number");
                const double value = std::strtod(m_token.text.c_str(), nullptr);
                Advance();
                return negative ? -value : value;
            }

            // Reads the parts in a fixed order: shared, uniform, type, name, array size, semantic,
            // initial value, with all but type and name optional. 'uniform' is accepted but leaves
            // no trace in the result.
            Parameter ParseParameter()
            {
                Parameter p;
                // Taken before anything is consumed, so the errors that use it name the line where
                // the declaration begins, even when it spans several.
                p.line = m_token.line;
                if (IsName("shared"))
                {
                    p.shared = true;
                    Advance();
                }
                if (IsName("uniform"))
                    Advance();
                if (m_token.kind != TokenKind::Identifier)
                    Unexpected("a parameter type or 'technique'");
                const auto type = Types().find(m_token.text);
                if (type == Types().end())
                    Fail(m_token.line, "unknown parameter type '" + m_token.text + "'");
                p.cls = type->second.cls;
                p.base = type->second.base;
                p.rows = type->second.rows;
                p.columns = type->second.columns;
                Advance();
                p.name = ExpectName("a parameter name");
                if (IsPunct('['))
                {
                    Advance();
                    p.elements = ExpectInt();
                    // Zero elements means "not an array" in Parameter, so [0] could not be told
                    // from a plain parameter.
                    if (p.elements <= 0)
                        Fail(p.line, "array '" + p.name + "' needs at least one element");
                    Expect(']');
                }
                if (IsPunct(':'))
                {
                    Advance();
                    p.semantic = ExpectName("a semantic");
                }
                if (IsPunct('='))
                {
                    Advance();
                    if (p.cls == ParamClass::Texture)
                        Fail(m_token.line, "texture '" + p.name + "' cannot have an initial value");
                    if (IsPunct('{'))
                    {
                        Advance();
                        // A flat list, without nested braces for rows or elements. A comma before
                        // the closing brace is accepted. At the end of the text ExpectNumber()
                        // throws, which ends the loop.
                        while (!IsPunct('}'))
                        {
                            p.initial.push_back(static_cast<float>(ExpectNumber()));
                            if (!IsPunct('}'))
                                Expect(',');
                        }
                        Advance();
                    }
                    else
                        p.initial.push_back(static_cast<float>(ExpectNumber()));
                    // Relies on the type and array size read above. A float3 with [2] takes 1 x 3
                    // x 2 = 6 values. An empty {} fails too, as the count is at least 1, and a
                    // single value is not spread over a vector.
                    if (static_cast<int>(p.initial.size()) != p.ValueCount())
                        Fail(p.line, "parameter '" + p.name + "' takes " + std::to_string(p.ValueCount()) +
                                         " initial values, not " + std::to_string(p.initial.size()));
                }
                Expect(';');
                return p;
            }

            // Starts on 'technique', which the first Advance() skips. At least one pass is
            // required, though a pass may itself be empty.
            Technique ParseTechnique()
            {
                Technique t;
                t.line = m_token.line;
                Advance();
                t.name = ExpectName("a technique name");
                Expect('{');
                while (!IsPunct('}'))
                {
                    // The end of the text also lands here, so an unclosed technique gives an error
                    // instead of an endless loop.
                    if (!IsName("pass"))
                        Unexpected("'pass' or '}'");
                    t.passes.push_back(ParsePass());
                }
                Advance();
                if (t.passes.empty())
                    Fail(t.line, "technique '" + t.name + "' has no pass");
                return t;
            }

            Pass ParsePass()
            {
                Pass p;
                p.line = m_token.line;
                Advance();
                // The name is optional; without one, Pass::name stays empty.
                if (m_token.kind == TokenKind::Identifier)
                {
                    p.name = m_token.text;
                    Advance();
                }
                Expect('{');
                while (!IsPunct('}'))
                    p.states.push_back(ParseState());
                Advance();
                return p;
            }

            // Stores name and value without comparing them to the known states, so an unknown
            // state still parses. An index that is not written stays -1, which keeps it apart from
            // a written [0].
            StateAssignment ParseState()
            {
                StateAssignment s;
                s.line = m_token.line;
                s.state = ExpectName("a state name");
                if (IsPunct('['))
                {
                    Advance();
                    s.index = ExpectInt();
                    Expect(']');
                }
                Expect('=');
                // Must come before the identifier case, as 'glsl' is an identifier too.
                // ShaderBlock() takes the ';' if there is one, so this returns without reaching
                // the Expect(';') below, and a shader block may end without it.
                if (IsName("glsl"))
                {
                    s.kind = ValueKind::Shader;
                    s.text = ShaderBlock();
                    return s;
                }
                // Just the lower-case words become Bool. TRUE stays an Identifier, which
                // EffectStates::Value() accepts by name.
                if (m_token.kind == TokenKind::Identifier && m_token.text != "true" && m_token.text != "false")
                {
                    s.kind = ValueKind::Identifier;
                    s.text = m_token.text;
                    Advance();
                }
                else
                {
                    // Asked before ExpectNumber() moves past the word.
                    const bool isBool = IsName("true") || IsName("false");
                    s.number = ExpectNumber();
                    s.kind = isBool ? ValueKind::Bool : ValueKind::Number;
                }
                Expect(';');
                return s;
            }

            // The token is 'glsl'; the raw text up to the matching brace follows.
            std::string ShaderBlock()
            {
                const int line = m_token.line;
                std::string source;
                // The lexer stands just after 'glsl' here. Advance() must not run first, or it
                // would take the '{' as a token and ReadBlock() would not find it.
                const auto result = Guarded([&] { return m_lexer.ReadBlock('{', '}', source); });
                if (result == TextFormat::Lexer::BlockResult::NoOpening)
                    Fail(line, "expected '{' after glsl");
                if (result == TextFormat::Lexer::BlockResult::NotClosed)
                    Fail(line, "shader source not closed by '}'");
                // Until now the token was still 'glsl'; this loads the one after the block.
                Advance();
                if (IsPunct(';'))
                    Advance();
                return source;
            }

            void Advance()
            {
                // The old token is lost, so text needed later must be copied first.
                m_token = Guarded([&] { return m_lexer.Next(); });
            }

            TextFormat::Lexer m_lexer;
            std::string m_file;
            Token m_token;
        };
    }

    // fileName is used for messages only; no file is opened.
    File Parse(const std::string& text, const std::string& fileName)
    {
        return Parser(text, fileName).Run();
    }
}

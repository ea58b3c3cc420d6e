#include "EffectSource.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <map>

namespace EffectSource
{
    namespace
    {
        // The largest array size or state index an effect file may write.
        const long long kMaxWhole = 65536;

        enum class Tok
        {
            End,
            Name,
            Number,
            Punct,
        };

        struct Token
        {
            Tok kind = Tok::End;
            std::string text;
            int line = 1;
        };

        struct TypeInfo
        {
            ParamClass cls;
            ParamBase base;
            int rows;
            int columns;
        };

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
            Parser(const std::string& text, const std::string& fileName) : m_text(text), m_file(fileName)
            {
                Advance();
            }

            File Run()
            {
                File file;
                while (m_token.kind != Tok::End)
                {
                    if (IsName("technique"))
                        file.techniques.push_back(ParseTechnique());
                    else
                        file.parameters.push_back(ParseParameter());
                }
                for (size_t i = 0; i < file.parameters.size(); ++i)
                    for (size_t j = 0; j < i; ++j)
                        if (file.parameters[i].name == file.parameters[j].name)
                            Fail(file.parameters[i].line, "parameter '" + file.parameters[i].name + "' declared twice");
                if (file.techniques.empty())
                    Fail(m_token.line, "the effect declares no technique");
                return file;
            }

        private:
            [[noreturn]] void Fail(int line, const std::string& what) const
            {
                throw ParseError(m_file + "(" + std::to_string(line) + "): " + what);
            }

            [[noreturn]] void Unexpected(const std::string& wanted) const
            {
                const std::string found = m_token.kind == Tok::End ? "the end of the file" : "'" + m_token.text + "'";
                Fail(m_token.line, "expected " + wanted + ", found " + found);
            }

            bool IsName(const char* name) const { return m_token.kind == Tok::Name && m_token.text == name; }
            bool IsPunct(char c) const { return m_token.kind == Tok::Punct && m_token.text[0] == c; }

            void Expect(char c)
            {
                if (!IsPunct(c))
                    Unexpected(std::string("'") + c + "'");
                Advance();
            }

            std::string ExpectName(const char* what)
            {
                if (m_token.kind != Tok::Name)
                    Unexpected(what);
                std::string name = m_token.text;
                Advance();
                return name;
            }

            int ExpectInt()
            {
                if (m_token.kind != Tok::Number || m_token.text.find_first_of(".eE") != std::string::npos)
                    Unexpected("a whole number");
                // Whole numbers are sizes and indices: anything past kMaxWhole is refused.
                errno = 0;
                const long long value = std::strtoll(m_token.text.c_str(), nullptr, 10);
                if (errno == ERANGE || value > kMaxWhole)
                    Fail(m_token.line, "number '" + m_token.text + "' is too large");
                Advance();
                return int(value);
            }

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
                if (m_token.kind != Tok::Number)
                    Unexpected("a number");
                const double value = std::strtod(m_token.text.c_str(), nullptr);
                Advance();
                return negative ? -value : value;
            }

            Parameter ParseParameter()
            {
                Parameter p;
                p.line = m_token.line;
                if (IsName("shared"))
                {
                    p.shared = true;
                    Advance();
                }
                if (IsName("uniform"))
                    Advance();
                if (m_token.kind != Tok::Name)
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
                    if (static_cast<int>(p.initial.size()) != p.ValueCount())
                        Fail(p.line, "parameter '" + p.name + "' takes " + std::to_string(p.ValueCount()) +
                                         " initial values, not " + std::to_string(p.initial.size()));
                }
                Expect(';');
                return p;
            }

            Technique ParseTechnique()
            {
                Technique t;
                t.line = m_token.line;
                Advance();
                t.name = ExpectName("a technique name");
                Expect('{');
                while (!IsPunct('}'))
                {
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
                if (m_token.kind == Tok::Name)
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
                if (IsName("glsl"))
                {
                    s.kind = ValueKind::Shader;
                    s.text = ShaderBlock();
                    return s;
                }
                if (m_token.kind == Tok::Name && m_token.text != "true" && m_token.text != "false")
                {
                    s.kind = ValueKind::Identifier;
                    s.text = m_token.text;
                    Advance();
                }
                else
                {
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
                SkipSpace();
                if (m_pos >= m_text.size() || m_text[m_pos] != '{')
                    Fail(line, "expected '{' after glsl");
                ++m_pos;
                const size_t start = m_pos;
                int depth = 1;
                while (m_pos < m_text.size() && depth > 0)
                {
                    const char c = m_text[m_pos];
                    if (c == '{')
                        ++depth;
                    else if (c == '}')
                        --depth;
                    else if (c == '\n')
                        ++m_line;
                    ++m_pos;
                }
                if (depth != 0)
                    Fail(line, "shader source not closed by '}'");
                std::string source = m_text.substr(start, m_pos - 1 - start);
                Advance();
                if (IsPunct(';'))
                    Advance();
                return source;
            }

            void SkipSpace()
            {
                while (m_pos < m_text.size())
                {
                    const char c = m_text[m_pos];
                    if (c == '\n')
                    {
                        ++m_line;
                        ++m_pos;
                    }
                    else if (std::isspace(static_cast<unsigned char>(c)))
                        ++m_pos;
                    else if (c == '/' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '/')
                    {
                        while (m_pos < m_text.size() && m_text[m_pos] != '\n')
                            ++m_pos;
                    }
                    else if (c == '/' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '*')
                    {
                        const int line = m_line;
                        const size_t end = m_text.find("*/", m_pos + 2);
                        if (end == std::string::npos)
                            Fail(line, "comment not closed");
                        for (size_t i = m_pos; i < end; ++i)
                            if (m_text[i] == '\n')
                                ++m_line;
                        m_pos = end + 2;
                    }
                    else
                        break;
                }
            }

            void Advance()
            {
                SkipSpace();
                m_token = Token();
                m_token.line = m_line;
                if (m_pos >= m_text.size())
                    return;
                const char c = m_text[m_pos];
                if (std::isalpha(static_cast<unsigned char>(c)) || c == '_')
                {
                    const size_t start = m_pos;
                    while (m_pos < m_text.size() &&
                           (std::isalnum(static_cast<unsigned char>(m_text[m_pos])) || m_text[m_pos] == '_'))
                        ++m_pos;
                    m_token.kind = Tok::Name;
                    m_token.text = m_text.substr(start, m_pos - start);
                }
                else if (std::isdigit(static_cast<unsigned char>(c)) ||
                         (c == '.' && m_pos + 1 < m_text.size() && std::isdigit(static_cast<unsigned char>(m_text[m_pos + 1]))))
                {
                    const char* begin = m_text.c_str() + m_pos;
                    char* end = nullptr;
                    std::strtod(begin, &end);
                    size_t length = static_cast<size_t>(end - begin);
                    // A trailing 'f' as in 1.0f.
                    if (m_pos + length < m_text.size() && (m_text[m_pos + length] == 'f' || m_text[m_pos + length] == 'F'))
                    {
                        m_token.text = m_text.substr(m_pos, length);
                        m_pos += length + 1;
                    }
                    else
                    {
                        m_token.text = m_text.substr(m_pos, length);
                        m_pos += length;
                    }
                    m_token.kind = Tok::Number;
                }
                else
                {
                    m_token.kind = Tok::Punct;
                    m_token.text = std::string(1, c);
                    ++m_pos;
                }
            }

            const std::string& m_text;
            std::string m_file;
            size_t m_pos = 0;
            int m_line = 1;
            Token m_token;
        };
    }

    File Parse(const std::string& text, const std::string& fileName)
    {
        return Parser(text, fileName).Run();
    }
}

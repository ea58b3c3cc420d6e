/*
 * Parses the text of a .map file into entities with their keys and brushes, stopping at the first
 * error with a CompileError that names file and line. ParseMap reads the entities and hands each
 * nested brace to ReadBrush, which reads faces up to the closing one. Both draw from a single
 * Tokenizer, whose position is the only parsing state, so each reader must consume exactly its own
 * part. Only syntax is checked here; whether the planes form a brush is left to later steps.
 */
#include "MapFile.h"

#include "text/TextLexer.h"

#include <cmath>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <sstream>

namespace LevelCompiler
{
    // Searches in source order, so the first of several equal keys wins. The pointer refers into
    // keys and holds only until that list changes.
    const std::string* MapEntity::Find(const std::string& key) const
    {
        for (const auto& kv : keys)
            if (kv.first == key) return &kv.second;
        return nullptr;
    }

    std::string MapEntity::Value(const std::string& key, const std::string& fallback) const
    {
        const std::string* v = Find(key);
        return v ? *v : fallback;
    }

    // Succeeds only on exactly three numbers: "1 2" and "1 2 3 4" both fail. On failure out is
    // left untouched, so a caller can set a default beforehand.
    bool MapEntity::VectorValue(const std::string& key, Vec3& out) const
    {
        const std::string* v = Find(key);
        if (!v) return false;
        std::istringstream in(*v);
        Vec3 r;
        if (!(in >> r.x >> r.y >> r.z)) return false;
        std::string rest;
        if (in >> rest) return false;
        out = r;
        return true;
    }

    std::string MapFile::Where(int line) const
    {
        return name + ":" + std::to_string(line) + ": ";
    }

    namespace
    {
        struct Token
        {
            std::string text;
            int line = 0;
            bool quoted = false;
        };

        // The punctuation listed is what the readers below compare whole tokens with.
        TextFormat::LexerOptions MapLexing()
        {
            TextFormat::LexerOptions options;
            options.words = true;
            options.wordPunctuation = "{}()";
            return options;
        }

        class Tokenizer
        {
        public:
            Tokenizer(const std::string& text, const MapFile& map) : m_lexer(text, MapLexing()), m_map(map) {}

            // Runs a lexer call, turning its complaint into a compile error at its line.
            template <typename Call>
            decltype(auto) Guarded(Call call)
            {
                try
                {
                    return call();
                }
                catch (const TextFormat::LexError& e)
                {
                    throw CompileError(m_map.Where(e.Line()) + e.what());
                }
            }

            // Copies the token, so t stays valid when the lexer moves on. Returns false at the end
            // of the text and leaves t as it was.
            bool Peek(Token& t)
            {
                const TextFormat::Token& next = Guarded([&]() -> const TextFormat::Token& { return m_lexer.Peek(); });
                if (next.kind == TextFormat::TokenKind::End)
                    return false;
                t.text = next.text;
                t.line = next.line;
                t.quoted = next.kind == TextFormat::TokenKind::String;
                return true;
            }

            // Peeking first means that a lexer complaint about this token is raised through
            // Guarded, with the file name, before the token is consumed.
            bool Next(Token& t)
            {
                if (!Peek(t)) return false;
                m_lexer.Next();
                return true;
            }

            Token Expect(const char* what)
            {
                Token t;
                if (!Next(t))
                    throw CompileError(m_map.Where(m_lexer.Line()) + "unexpected end of file, expected " + what);
                return t;
            }

            // A quoted "(" is text and not punctuation, so it does not match here.
            void ExpectText(const char* text)
            {
                Token t = Expect(text);
                if (t.quoted || t.text != text)
                    throw CompileError(m_map.Where(t.line) + "expected '" + text + "' but found '" + t.text + "'");
            }

            double Number(const char* what)
            {
                double v = 0;
                NumberToken(what, v);
                return v;
            }

            // A number kept as a 32-bit integer (a signed value, or the bits of an unsigned one),
            // its fraction dropped.
            int Integer(const char* what)
            {
                double v = 0;
                const Token t = NumberToken(what, v);
                // The limits cover both readings of 32 bits. The lower one is exclusive and one
                // further down, since -2147483648.5 still truncates to a valid value.
                if (!(v > -2147483649.0 && v < 4294967296.0))
                    throw CompileError(m_map.Where(t.line) + what + " " + t.text + " lies outside the 32-bit range");
                // The step through int64_t is needed because converting a negative double straight
                // to an unsigned type is undefined. 4294967295 becomes the bits of -1, and
                // 2147483648 those of -2147483648.
                return static_cast<int>(static_cast<uint32_t>(static_cast<int64_t>(v)));
            }

            // The whole text must be used up, so "12abc" fails, as do infinities and values too
            // large for a double. v may be overwritten even when the result is false.
            static bool ParseNumber(const std::string& s, double& v)
            {
                if (s.empty()) return false;
                const char* b = s.c_str();
                char* e = nullptr;
                v = std::strtod(b, &e);
                return e == b + s.size() && std::isfinite(v);
            }

        private:
            Token NumberToken(const char* what, double& v)
            {
                Token t = Expect(what);
                if (t.quoted || !ParseNumber(t.text, v))
                    throw CompileError(m_map.Where(t.line) + "expected " + what + " but found '" + t.text + "'");
                return t;
            }

            TextFormat::Lexer m_lexer;
            // Held by reference and read when an error is raised, so the map must outlive the
            // tokenizer.
            const MapFile& m_map;
        };

        Vec3 ReadPoint(Tokenizer& tok)
        {
            tok.ExpectText("(");
            Vec3 p;
            p.x = tok.Number("a coordinate");
            p.y = tok.Number("a coordinate");
            p.z = tok.Number("a coordinate");
            tok.ExpectText(")");
            return p;
        }

        // Expects the opening brace to be consumed already; line is the line of that brace and
        // names the brush in errors.
        MapBrush ReadBrush(Tokenizer& tok, const MapFile& map, int line, int entity)
        {
            MapBrush brush;
            brush.line = line;
            brush.entity = entity;
            for (;;)
            {
                // Only peeks, because ReadPoint expects to find the "(" of the first point itself.
                Token t;
                if (!tok.Peek(t))
                    throw CompileError(map.Where(line) + "brush is not closed: the file ends inside it");
                if (!t.quoted && t.text == "}")
                {
                    tok.Next(t);
                    break;
                }
                if (t.quoted || t.text != "(")
                    throw CompileError(map.Where(t.line) + "expected a face '(' or '}' in a brush but found '" +
                                       t.text + "'");
                MapSide side;
                side.line = t.line;
                for (Vec3& p : side.points) p = ReadPoint(tok);
                Token tex = tok.Expect("a texture name");
                // Catches a missing name, where the next token would be a mark of the structure.
                // In quotes the same characters are accepted as a name.
                if (tex.text.empty() || (!tex.quoted && (tex.text == "(" || tex.text == "{" || tex.text == "}")))
                    throw CompileError(map.Where(tex.line) + "expected a texture name but found '" + tex.text + "'");
                if (tex.text.size() > 31)
                    throw CompileError(map.Where(tex.line) + "texture name '" + tex.text +
                                       "' is longer than 31 characters");
                side.texture = tex.text;
                side.shift[0] = tok.Number("the texture x offset");
                side.shift[1] = tok.Number("the texture y offset");
                side.rotate = tok.Number("the texture rotation");
                side.scale[0] = tok.Number("the texture x scale");
                side.scale[1] = tok.Number("the texture y scale");
                // Optional contents, surface flags and value on the same line.
                Token extra;
                double v = 0;
                // The three extras come all or none: a number on the line where the face began
                // makes all three required. A face ending in "1 1 0 0" after its y scale is thus
                // incomplete only if fewer than three numbers follow the scale.
                if (tok.Peek(extra) && extra.line == side.line && !extra.quoted &&
                    Tokenizer::ParseNumber(extra.text, v))
                {
                    side.contents = tok.Integer("the contents");
                    side.flags = tok.Integer("the surface flags");
                    side.value = tok.Integer("the surface value");
                }
                brush.sides.push_back(side);
            }
            return brush;
        }
    }

    MapFile ParseMap(const std::string& text, const std::string& name)
    {
        MapFile map;
        map.name = name;
        // The tokenizer takes its file name for messages from map, which is why the name is set
        // before any token is read.
        Tokenizer tok(text, map);
        Token t;
        while (tok.Next(t))
        {
            if (t.quoted || t.text != "{")
                throw CompileError(map.Where(t.line) + "expected '{' to begin an entity but found '" + t.text + "'");
            MapEntity ent;
            ent.line = t.line;
            // The entity is appended only once it is complete, so the current count is the index
            // it will get, and its brushes can record it now.
            int index = static_cast<int>(map.entities.size());
            for (;;)
            {
                Token k;
                if (!tok.Next(k))
                    throw CompileError(map.Where(ent.line) + "entity is not closed: the file ends inside it");
                if (!k.quoted && k.text == "}")
                    break;
                if (!k.quoted && k.text == "{")
                {
                    ent.brushes.push_back(ReadBrush(tok, map, k.line, index));
                    continue;
                }
                if (!k.quoted)
                    throw CompileError(map.Where(k.line) + "expected a quoted key, a brush or '}' but found '" +
                                       k.text + "'");
                Token v = tok.Expect("a quoted value");
                // The line test stops a key without a value from swallowing the next line's key as
                // its value.
                if (!v.quoted || v.line != k.line)
                    throw CompileError(map.Where(k.line) + "key \"" + k.text + "\" has no quoted value on its line");
                if (k.text.empty())
                    throw CompileError(map.Where(k.line) + "empty key");
                // Applies inside quotes too, so a brace cannot appear within the text of an
                // entity.
                for (const std::string* s : {&k.text, &v.text})
                    if (s->find_first_of("{}") != std::string::npos)
                        throw CompileError(map.Where(k.line) + "braces are not allowed in keys or values");
                // Repeated keys are all kept, in source order.
                ent.keys.emplace_back(k.text, v.text);
            }
            // Checked after the closing brace because the classname may stand anywhere in the
            // entity. A first entity without a classname gets this message and not the one below.
            if (map.entities.empty() && ent.ClassName() != "worldspawn")
                throw CompileError(map.Where(ent.line) + "the first entity must be \"worldspawn\"");
            if (ent.ClassName().empty())
                throw CompileError(map.Where(ent.line) + "entity has no \"classname\"");
            map.entities.push_back(std::move(ent));
        }
        // Text that is empty or holds no tokens never enters the loop, and there is no better line
        // to name than the first.
        if (map.entities.empty())
            throw CompileError(map.Where(1) + "the file holds no entity");
        return map;
    }
}

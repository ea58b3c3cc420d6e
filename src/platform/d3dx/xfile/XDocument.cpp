/*
 * Turns the text of a .x file into a tree of data objects and hands their values back as packed
 * bytes or one at a time. The constructor does the whole parse: built-in templates first, then the
 * 16-character header, then templates and objects in file order. Numbers and strings of a body
 * land in one flat list with separators dropped, so structure comes back only through a template
 * in Pack or through a ValueReader caller that knows the layout. Objects and templates live in
 * containers whose elements do not move, because the tree, the name index and the readers point at
 * them.
 */
#include "XDocument.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace platform::xfile
{
    namespace
    {
        // Bounds the recursion of ParseObject, and so the stack a deeply nested file can use.
        // Top-level objects have depth 0, so depths 0 to 63 are accepted and 64 throws.
        constexpr int kMaxDepth = 64;

        // The templates every file may use without declaring them.
        const char* const kStandardTemplates = R"(
template Header { <3D82AB43-62DA-11cf-AB39-0020AF71E433> WORD major; WORD minor; DWORD flags; }
template Vector { <3D82AB5E-62DA-11cf-AB39-0020AF71E433> FLOAT x; FLOAT y; FLOAT z; }
template Coords2d { <F6F23F44-7686-11cf-8F52-0040333594A3> FLOAT u; FLOAT v; }
template Matrix4x4 { <F6F23F45-7686-11cf-8F52-0040333594A3> array FLOAT matrix[16]; }
template ColorRGBA { <35FF44E0-6C7C-11cf-8F52-0040333594A3> FLOAT red; FLOAT green; FLOAT blue; FLOAT alpha; }
template ColorRGB { <D3E16E81-7835-11cf-8F52-0040333594A3> FLOAT red; FLOAT green; FLOAT blue; }
template IndexedColor { <1630B820-7842-11cf-8F52-0040333594A3> DWORD index; ColorRGBA indexColor; }
template Material { <3D82AB4D-62DA-11cf-AB39-0020AF71E433> ColorRGBA faceColor; FLOAT power;
    ColorRGB specularColor; ColorRGB emissiveColor; [...] }
template TextureFilename { <A42790E1-7810-11cf-8F52-0040333594A3> STRING filename; }
template MeshFace { <3D82AB5F-62DA-11cf-AB39-0020AF71E433> DWORD nFaceVertexIndices;
    array DWORD faceVertexIndices[nFaceVertexIndices]; }
template MeshTextureCoords { <F6F23F40-7686-11cf-8F52-0040333594A3> DWORD nTextureCoords;
    array Coords2d textureCoords[nTextureCoords]; }
template MeshMaterialList { <F6F23F42-7686-11cf-8F52-0040333594A3> DWORD nMaterials; DWORD nFaceIndexes;
    array DWORD faceIndexes[nFaceIndexes]; [Material] }
template MeshNormals { <F6F23F43-7686-11cf-8F52-0040333594A3> DWORD nNormals; array Vector normals[nNormals];
    DWORD nFaceNormals; array MeshFace faceNormals[nFaceNormals]; }
template MeshVertexColors { <1630B821-7842-11cf-8F52-0040333594A3> DWORD nVertexColors;
    array IndexedColor vertexColors[nVertexColors]; }
template VertexDuplicationIndices { <B8D65549-D7C9-4995-89CF-53A9A8B031E3> DWORD nIndices;
    DWORD nOriginalVertices; array DWORD indices[nIndices]; }
template XSkinMeshHeader { <3CF169CE-FF7C-44ab-93C0-F78F62D172E2> WORD nMaxSkinWeightsPerVertex;
    WORD nMaxSkinWeightsPerFace; WORD nBones; }
template SkinWeights { <6F0D123B-BAD2-4167-A0D0-80224F25FABB> STRING transformNodeName; DWORD nWeights;
    array DWORD vertexIndices[nWeights]; array FLOAT weights[nWeights]; Matrix4x4 matrixOffset; }
template Mesh { <3D82AB44-62DA-11cf-AB39-0020AF71E433> DWORD nVertices; array Vector vertices[nVertices];
    DWORD nFaces; array MeshFace faces[nFaces]; [...] }
template FrameTransformMatrix { <F6F23F41-7686-11cf-8F52-0040333594A3> Matrix4x4 frameMatrix; }
template Frame { <3D82AB46-62DA-11cf-AB39-0020AF71E433> [...] }
template FloatKeys { <10DD46A9-775B-11cf-8F52-0040333594A3> DWORD nValues; array FLOAT values[nValues]; }
template TimedFloatKeys { <F406B180-7B3B-11cf-8F52-0040333594A3> DWORD time; FloatKeys tfkeys; }
template AnimationKey { <10DD46A8-775B-11cf-8F52-0040333594A3> DWORD keyType; DWORD nKeys;
    array TimedFloatKeys keys[nKeys]; }
template AnimationOptions { <E2BF56C0-840F-11cf-8F52-0040333594A3> DWORD openclosed; DWORD positionquality; }
template Animation { <3D82AB4F-62DA-11cf-AB39-0020AF71E433> [...] }
template AnimationSet { <3D82AB50-62DA-11cf-AB39-0020AF71E433> [Animation] }
template AnimTicksPerSecond { <9E415A43-7BA6-4a73-8743-B73D47E88476> DWORD AnimTicksPerSecond; }
)";

        // Takes both letter cases, as GUIDs are written in either; -1 marks a character that is no
        // hex digit, a dash included.
        int HexDigit(char c)
        {
            if (c >= '0' && c <= '9')
                return c - '0';
            if (c >= 'a' && c <= 'f')
                return c - 'a' + 10;
            if (c >= 'A' && c <= 'F')
                return c - 'A' + 10;
            return -1;
        }

        // Bytes of a primitive member type; 0 for a template type.
        size_t PrimitiveSize(std::string_view type)
        {
            if (type == "WORD" || type == "SWORD")
                return 2;
            if (type == "DWORD" || type == "SDWORD" || type == "FLOAT")
                return 4;
            if (type == "DOUBLE")
                return 8;
            if (type == "CHAR" || type == "UCHAR" || type == "BYTE")
                return 1;
            // Strings are packed as pointers, so their size, and the offset of members after them,
            // follows the build: 4 bytes in a 32-bit one, 8 in a 64-bit one.
            if (type == "STRING" || type == "LPSTR" || type == "CSTRING")
                return sizeof(char*);
            return 0;
        }

        // Consumes the next token whether or not it matches, and reports a mismatch on that
        // token's line. The end of the text fails as well, since Is accepts only Punct tokens.
        void Expect(XLexer& lexer, char punct, const char* where)
        {
            const Token token = lexer.Next();
            if (!token.Is(punct))
                throw XFileError(token.line, std::string("expected '") + punct + "' " + where);
        }

        // Checks the four fixed fields of four characters each. "xof 0303txt 0032" splits into
        // "xof ", version "0303", format "txt " and float size "0032"; the blanks count, so "txt"
        // must carry its trailing one.
        void ParseHeader(std::string_view file)
        {
            // The length test has to come first: with 16 characters present, none of the substr
            // calls here can start past the end or come back short.
            if (file.size() < 16 || file.substr(0, 4) != "xof ")
                throw XFileError(1, "not a .x file (no \"xof \" header)");
            const std::string_view version = file.substr(4, 4);
            const std::string_view format = file.substr(8, 4);
            const std::string_view floats = file.substr(12, 4);
            if (format == "bin " || format == "tzip" || format == "bzip")
                throw XFileError(1, "binary and compressed .x files are not supported");
            if (format != "txt ")
                throw XFileError(1, "unknown .x format '" + std::string(format) + "'");
            if (version != "0302" && version != "0303")
                throw XFileError(1, "unsupported .x version " + std::string(version));
            // The size is checked and then dropped. Values are kept as written text, so 32 and 64
            // bit files parse alike.
            if (floats != "0032" && floats != "0064")
                throw XFileError(1, "bad float size " + std::string(floats));
        }
    }

    // Writes guid only after the whole text has passed, so a false return leaves the caller's
    // value as it was.
    bool ParseGuid(std::string_view text, GUID& guid)
    {
        // XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX, blanks around it allowed
        while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
            text.remove_prefix(1);
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
            text.remove_suffix(1);
        if (text.size() != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-')
            return false;
        uint8_t bytes[16];
        size_t b = 0;
        // Reads two digits a step: the body's ++i skips the second one. The groups have 8, 4, 4, 4
        // and 12 digits, all even, so a pair cannot straddle a dash, and exactly 16 bytes are
        // filled.
        for (size_t i = 0; i < 36; ++i)
        {
            if (i == 8 || i == 13 || i == 18 || i == 23)
                continue;
            const int hi = HexDigit(text[i]), lo = HexDigit(text[i + 1]);
            if (hi < 0 || lo < 0)
                return false;
            bytes[b++] = uint8_t(hi * 16 + lo);
            ++i;
        }
        // The first three fields are numbers written with the highest digits first, so they are
        // assembled by shifts: "3D82AB43" gives bytes 3D 82 AB 43 and Data1 0x3D82AB43. The last
        // eight bytes are a plain array and are copied in written order.
        guid.Data1 = uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
        guid.Data2 = uint16_t(bytes[4] << 8 | bytes[5]);
        guid.Data3 = uint16_t(bytes[6] << 8 | bytes[7]);
        std::memcpy(guid.Data4, bytes + 8, 8);
        return true;
    }

    // Matches by template name, case-sensitively; the GUID plays no part. An object without a
    // template matches nothing.
    bool IsTemplate(const Object& object, const char* name) { return object.tmpl && object.tmpl->name == name; }

    std::string Object::Describe() const
    {
        const std::string type = tmpl ? tmpl->name : std::string("object");
        return name.empty() ? type : type + " '" + name + "'";
    }

    // Built-in templates go in before the file's own, so the file can use them at once and can
    // also replace one by declaring the same name.
    Document::Document(std::string_view file)
    {
        XLexer standard(kStandardTemplates);
        while (standard.Peek().kind != TokenKind::End)
        {
            // Drops the word "template", which ParseTemplate expects its caller to have taken
            // already; the main loop below does the same by reading the token it tests.
            standard.Next();
            ParseTemplate(standard);
        }

        ParseHeader(file);
        // The cut falls inside the first line, and the lexer counts from 1, so reported line
        // numbers still match the whole file.
        XLexer lexer(file.substr(16));
        for (;;)
        {
            const Token token = lexer.Next();
            if (token.kind == TokenKind::End)
                break;
            if (token.kind != TokenKind::Name)
                throw XFileError(token.line, "expected a template or a data object, found '" + std::string(token.text) + "'");
            if (token.text == "template")
                ParseTemplate(lexer);
            else
                m_topLevel.push_back(ParseObject(lexer, token, 0));
        }
    }

    // Returns null for an unknown name. The pointer stays good while the document lives, since map
    // entries do not move and none is erased; a later declaration of the same name changes the
    // template behind it.
    const Template* Document::FindTemplate(std::string_view name) const
    {
        const auto it = m_templates.find(name);
        return it == m_templates.end() ? nullptr : &it->second;
    }

    // Null when no object has the name. During parsing it sees only the objects opened so far.
    Object* Document::FindObject(std::string_view name) const
    {
        const auto it = m_named.find(name);
        return it == m_named.end() ? nullptr : it->second;
    }

    // Reads one declaration from its name to the closing brace and stores it only when complete.
    // Members keep their declared order, which is the order Pack lays them out in.
    void Document::ParseTemplate(XLexer& lexer)
    {
        const Token name = lexer.Next();
        if (name.kind != TokenKind::Name)
            throw XFileError(name.line, "expected a template name");
        Expect(lexer, '{', "after the template name");
        Template tmpl;
        tmpl.name = std::string(name.text);
        const Token guid = lexer.Next();
        if (guid.kind != TokenKind::Guid || !ParseGuid(guid.text, tmpl.guid))
            throw XFileError(guid.line, "template " + tmpl.name + " has no valid GUID");
        for (;;)
        {
            Token token = lexer.Next();
            if (token.Is('}'))
                break;
            if (token.Is('['))
            {
                // restrictions: [...] or a list of template names (with optional GUIDs)
                for (token = lexer.Next(); !token.Is(']'); token = lexer.Next())
                    if (token.kind == TokenKind::End)
                        throw XFileError(token.line, "unclosed restriction list in template " + tmpl.name);
                // Restrictions are skipped and not stored, so the parser does not check which
                // children an object holds.
                continue;
            }
            if (token.kind != TokenKind::Name)
                throw XFileError(token.line, "bad member in template " + tmpl.name);
            TemplateMember member;
            const bool array = token.text == "array";
            if (array)
                token = lexer.Next();
            if (token.kind != TokenKind::Name)
                throw XFileError(token.line, "bad member type in template " + tmpl.name);
            member.type = std::string(token.text);
            // A member's type must be primitive or already declared, so a template has to follow
            // the ones it is built from, the built-in list included. Pack counts on this when it
            // dereferences the result of FindTemplate.
            if (!PrimitiveSize(member.type) && !FindTemplate(member.type))
                throw XFileError(token.line, "template " + tmpl.name + " uses unknown type " + member.type);
            token = lexer.Next();
            // The member name is optional. Without one the member is still packed, but no array
            // can use it as its size.
            if (token.kind == TokenKind::Name)
            {
                member.name = std::string(token.text);
                token = lexer.Next();
            }
            // One round per dimension. A size is stored as text, number or member name alike;
            // whether a name refers to an earlier member shows only when Pack looks it up.
            while (token.Is('['))
            {
                const Token dim = lexer.Next();
                if (dim.kind != TokenKind::Number && dim.kind != TokenKind::Name)
                    throw XFileError(dim.line, "bad array size in template " + tmpl.name);
                member.dims.push_back(std::string(dim.text));
                Expect(lexer, ']', "after an array size");
                token = lexer.Next();
            }
            if (array && member.dims.empty())
                throw XFileError(token.line, "array member without a size in template " + tmpl.name);
            if (!token.Is(';'))
                throw XFileError(token.line, "expected ';' after a member of template " + tmpl.name);
            tmpl.members.push_back(std::move(member));
        }
        // A repeated name overwrites the earlier template in its place, so objects that already
        // point at it see the new members.
        m_templates[tmpl.name] = std::move(tmpl);
    }

    // Parses one object, its type token already taken, through its closing brace, calling itself
    // for nested objects. Returns a pointer into m_objects, which owns objects of every depth.
    Object* Document::ParseObject(XLexer& lexer, Token typeToken, int depth)
    {
        if (depth >= kMaxDepth)
            throw XFileError(typeToken.line, "data objects nested too deeply");
        const Template* tmpl = FindTemplate(typeToken.text);
        if (!tmpl)
            throw XFileError(typeToken.line, "unknown template " + std::string(typeToken.text));
        // The reference must survive the recursive calls below, which append more objects. A deque
        // keeps references to its elements valid on emplace_back; a vector would not.
        Object& object = m_objects.emplace_back();
        object.tmpl = tmpl;
        object.line = typeToken.line;
        Token token = lexer.Next();
        if (token.kind == TokenKind::Name)
        {
            object.name = std::string(token.text);
            token = lexer.Next();
        }
        if (!token.Is('{'))
            throw XFileError(token.line, "expected '{' to open " + object.Describe());
        // Registered before the body is read, so the name can already be referenced from inside
        // the object. Objects sharing a name are all kept in the multimap.
        if (!object.name.empty())
            m_named.emplace(object.name, &object);
        // An object may open with a GUID of its own. It is dropped here, the one place besides a
        // reference where a GUID is accepted.
        if (lexer.Peek().kind == TokenKind::Guid)
            lexer.Next();
        // Values stand apart only by ',' or ';' ("1.2.3" would otherwise read as 1.2 and .3).
        bool afterValue = false;
        for (;;)
        {
            token = lexer.Next();
            // Anything that is not a value clears the flag, so "1;2" and "1,2" pass while "1 2"
            // throws.
            const bool value = token.kind == TokenKind::Number || token.kind == TokenKind::String;
            if (value && afterValue)
                throw XFileError(token.line, object.Describe() + ": '" + token.text +
                                                 "' follows a value without ',' or ';' between them");
            afterValue = value;
            switch (token.kind)
            {
            case TokenKind::End:
                throw XFileError(token.line, object.Describe() + " is not closed");
            case TokenKind::Number:
                object.values.push_back(Value{false, std::move(token.text), token.line});
                break;
            case TokenKind::String:
                object.values.push_back(Value{true, std::move(token.text), token.line});
                break;
            case TokenKind::Name:
                // The nested object reads up to its own closing brace, so this loop resumes just
                // after it. Children keep file order, apart from the values around them.
                object.children.push_back(Child{ParseObject(lexer, token, depth + 1), {}, token.line});
                break;
            case TokenKind::Guid:
                throw XFileError(token.line, "unexpected GUID in " + object.Describe());
            case TokenKind::Punct:
                if (token.Is(';') || token.Is(','))
                    break;
                if (token.Is('}'))
                    return &object;
                // A brace inside a body is a reference: { name }, or { name <GUID> } with the GUID
                // ignored. A GUID alone is refused, as lookup goes by name.
                if (token.Is('{'))
                {
                    Token ref = lexer.Next();
                    Child child;
                    child.line = ref.line;
                    if (ref.kind == TokenKind::Name)
                    {
                        child.referenceName = std::string(ref.text);
                        // Resolved at once, so only objects opened earlier in the file are found.
                        // Otherwise the pointer stays null and the name is kept, leaving the
                        // reader of the object to skip it or to throw.
                        child.object = FindObject(ref.text);
                        ref = lexer.Next();
                    }
                    if (ref.kind == TokenKind::Guid)
                        ref = lexer.Next();
                    if (!ref.Is('}') || child.referenceName.empty())
                        throw XFileError(ref.line, "bad reference in " + object.Describe());
                    object.children.push_back(std::move(child));
                }
                else
                {
                    throw XFileError(token.line, "unexpected '" + token.text + "' in " + object.Describe());
                }
                break;
            }
        }
    }

    // Walks the template and the flat value list side by side, with next as the shared position in
    // the list. Needs object.tmpl to be set, as ParseObject does. Values left over after the last
    // member are ignored.
    std::vector<uint8_t> Document::Pack(const Object& object) const
    {
        std::vector<uint8_t> bytes;
        size_t next = 0;
        const auto& values = object.values;

        auto integer = [&](const Value& v, const std::string& member) -> int64_t {
            if (v.isString)
                throw XFileError(v.line, object.Describe() + ": " + member + " must be a number");
            // strtoll reports overflow only through errno, which it does not clear on success, so
            // it is reset first. The end test refuses text with a tail, such as "1.5" or "1e3".
            errno = 0;
            char* end = nullptr;
            const std::string text(v.text);
            const long long n = std::strtoll(text.c_str(), &end, 10);
            if (errno || *end)
                throw XFileError(v.line, object.Describe() + ": " + member + " is not an integer: " + text);
            return n;
        };

        // Packs one value of a member type; false when the values have run out.
        std::function<bool(const std::string&, const std::string&)> packType;
        // The two functions call each other, a template member leading back to packTemplate, so
        // both have to be declared before either is assigned.
        std::function<bool(const Template&)> packTemplate;

        packType = [&](const std::string& type, const std::string& member) -> bool {
            const size_t size = PrimitiveSize(type);
            if (!size)
                return packTemplate(*FindTemplate(type));
            // Running out of values is no error: false travels up through both functions and ends
            // the packing with the bytes gathered so far.
            if (next >= values.size())
                return false;
            const Value& v = values[next++];
            uint8_t raw[8] = {};
            if (type == "FLOAT" || type == "DOUBLE")
            {
                if (v.isString)
                    throw XFileError(v.line, object.Describe() + ": " + member + " must be a number");
                const std::string text(v.text);
                char* end = nullptr;
                const double d = std::strtod(text.c_str(), &end);
                if (*end)
                    throw XFileError(v.line, object.Describe() + ": " + member + " is not a number: " + text);
                if (type == "FLOAT")
                {
                    const float f = float(d);
                    std::memcpy(raw, &f, 4);
                }
                else
                    std::memcpy(raw, &d, 8);
            }
            else if (size == sizeof(char*) && (type == "STRING" || type == "LPSTR" || type == "CSTRING"))
            {
                if (!v.isString)
                    throw XFileError(v.line, object.Describe() + ": " + member + " must be a string");
                // The packed bytes hold only a pointer, so the text is copied into m_strings,
                // where appending does not move earlier entries. The pointer is good for as long
                // as the document lives, and each call of Pack adds its own copies.
                const char* text = m_strings.emplace_back(v.text).c_str();
                std::memcpy(raw, &text, sizeof text);
            }
            else
            {
                // Copies the low bytes of the 64-bit number, so a negative value keeps its two's
                // complement form: -1 in a WORD gives FF FF.
                const uint64_t n = uint64_t(integer(v, member));
                std::memcpy(raw, &n, size);   // little-endian host
            }
            bytes.insert(bytes.end(), raw, raw + size);
            return true;
        };

        packTemplate = [&](const Template& tmpl) -> bool {
            // Holds the integer members read so far in this one template instance. Being local to
            // the call, it lets each MeshFace of an array use its own nFaceVertexIndices: for
            // "3;0,1,2;" the 3 is stored, then three indices are taken.
            std::map<std::string, int64_t> counts;
            for (const TemplateMember& member : tmpl.members)
            {
                // The item count is the product of the dimensions. A member without any is packed
                // once, and a size of 0 packs nothing.
                uint64_t items = 1;
                for (const std::string& dim : member.dims)
                {
                    int64_t n;
                    const auto it = counts.find(dim);
                    if (it != counts.end())
                        n = it->second;
                    else if (!dim.empty() && dim[0] >= '0' && dim[0] <= '9')
                        n = std::strtoll(dim.c_str(), nullptr, 10);
                    else
                        throw XFileError(object.line, "template " + tmpl.name + ": unknown array size " + dim);
                    // A negative count is refused before the cast could turn it into a huge one.
                    // Testing each size and the running product against the number of values keeps
                    // a false count from driving a long loop. With 5 values in the object, a count
                    // of 6 throws, while a count of 4 with 3 values left just ends short.
                    if (n < 0 || uint64_t(n) > values.size())
                        throw XFileError(object.line, object.Describe() + ": array " + member.name + " larger than its data");
                    items *= uint64_t(n);
                    if (items > values.size())
                        throw XFileError(object.line, object.Describe() + ": array " + member.name + " larger than its data");
                }
                const size_t before = next;
                for (uint64_t i = 0; i < items; ++i)
                    if (!packType(member.type, member.name))
                        return false;
                // Only a single integer member can serve as a later array size. Strings are passed
                // over because integer would throw on them, and floats because they are no counts.
                if (member.dims.empty() && PrimitiveSize(member.type) && member.type != "FLOAT" && member.type != "DOUBLE" &&
                    !member.name.empty() && next == before + 1 &&
                    !values[before].isString)
                    counts[member.name] = integer(values[before], member.name);
            }
            return true;
        };

        // The result is not needed: false only means that the object was short, and bytes already
        // holds what there was.
        packTemplate(*object.tmpl);
        return bytes;
    }

    // ValueReader

    int ValueReader::Line() const
    {
        return m_next < m_object.values.size() ? m_object.values[m_next].line
               : m_object.values.empty()       ? m_object.line
                                               : m_object.values.back().line;
    }

    void ValueReader::Fail(const std::string& message) const
    {
        throw XFileError(Line(), m_object.Describe() + ": " + message);
    }

    // Moves past the value before the caller checks it. The readers below therefore report a bad
    // value on v.line, as Line would already give the next one's.
    const Value& ValueReader::Take(const char* what)
    {
        if (m_next >= m_object.values.size())
            Fail(std::string("data ends before ") + what);
        return m_object.values[m_next++];
    }

    // Accepts whole decimal numbers from 0 to 4294967295; a sign below zero, a fraction, an
    // exponent or a larger number throws.
    uint32_t ValueReader::ReadUInt(const char* what)
    {
        const Value& v = Take(what);
        const std::string text(v.text);
        char* end = nullptr;
        errno = 0;
        const long long n = v.isString ? -1 : std::strtoll(text.c_str(), &end, 10);
        // The order of the tests matters: for a string, strtoll was not called and end is still
        // null, so isString has to stop the chain before *end is read.
        if (v.isString || errno || *end || n < 0 || n > 0xFFFFFFFFll)
            throw XFileError(v.line, m_object.Describe() + ": " + what + " is not a count or index: " + text);
        return uint32_t(n);
    }

    float ValueReader::ReadFloat(const char* what)
    {
        const Value& v = Take(what);
        const std::string text(v.text);
        char* end = nullptr;
        const double d = v.isString ? 0.0 : std::strtod(text.c_str(), &end);
        // As in ReadUInt, isString must be tested first because end is null for a string.
        if (v.isString || *end)
            throw XFileError(v.line, m_object.Describe() + ": " + what + " is not a number: " + text);
        return float(d);
    }

    std::string ValueReader::ReadString(const char* what)
    {
        const Value& v = Take(what);
        if (!v.isString)
            throw XFileError(v.line, m_object.Describe() + ": " + what + " must be a string");
        return std::string(v.text);
    }

    // Lets callers size a vector by the result, since the count is bounded by data that is really
    // there. Pass the fewest values an item can take; 0 turns the check off.
    uint32_t ValueReader::ReadCount(const char* what, size_t itemValues)
    {
        const uint32_t n = ReadUInt(what);
        // Remaining no longer includes the count itself. A count of 8 with 3 values each needs 24
        // more. The product is formed in 64 bits, as a large count would wrap in 32.
        if (itemValues && uint64_t(n) * itemValues > Remaining())
            Fail(std::string(what) + " is " + std::to_string(n) + " but the data holds fewer");
        return n;
    }
}

// A parsed text .x file: its templates and its data objects, with the readers of values that the
// object readers (meshes, animation) share.
#pragma once

#include "XLexer.h"

#include "platform/win32_types.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform::xfile
{
    struct TemplateMember
    {
        std::string type;                 // a primitive type or a template name
        std::string name;
        std::vector<std::string> dims;    // each a number or the name of an earlier member
    };

    struct Template
    {
        std::string name;
        GUID guid{};
        std::vector<TemplateMember> members;
    };

    struct Value
    {
        bool isString = false;
        std::string text;
        int line = 0;
    };

    struct Object;

    // A child of a data object: an object nested in it, or a reference by name to another.
    struct Child
    {
        Object* object = nullptr;          // null for a reference that names no object
        std::string referenceName;         // set for references
        int line = 0;
        bool IsReference() const { return !referenceName.empty() || !object; }
    };

    struct Object
    {
        const Template* tmpl = nullptr;
        std::string name;
        int line = 0;
        std::vector<Value> values;         // every number and string of the body, in order
        std::vector<Child> children;

        // "Mesh 'body'" or "Mesh" for messages.
        std::string Describe() const;
    };

    class Document
    {
    public:
        // Parses a whole file, header included. Throws XFileError.
        explicit Document(std::string_view file);

        const std::vector<Object*>& TopLevel() const { return m_topLevel; }
        const Template* FindTemplate(std::string_view name) const;
        Object* FindObject(std::string_view name) const;

        // The object's values packed little-endian as its template lays them out, as far as the
        // file gives values (a short object gives fewer bytes). Strings become pointers to text the
        // document keeps. Throws XFileError on a value that does not parse as its member's type.
        std::vector<uint8_t> Pack(const Object& object) const;

    private:
        void ParseTemplate(XLexer& lexer);
        Object* ParseObject(XLexer& lexer, Token typeToken, int depth);

        std::map<std::string, Template, std::less<>> m_templates;
        std::deque<Object> m_objects;
        std::vector<Object*> m_topLevel;
        std::multimap<std::string, Object*, std::less<>> m_named;
        mutable std::deque<std::string> m_strings;
    };

    // Reads an object's values in order, checking each against what is expected.
    class ValueReader
    {
    public:
        explicit ValueReader(const Object& object) : m_object(object) {}

        uint32_t ReadUInt(const char* what);
        float ReadFloat(const char* what);
        std::string ReadString(const char* what);
        // A count of items of itemValues values each, checked against the values that remain.
        uint32_t ReadCount(const char* what, size_t itemValues);
        size_t Remaining() const { return m_object.values.size() - m_next; }
        int Line() const;
        [[noreturn]] void Fail(const std::string& message) const;

    private:
        const Value& Take(const char* what);

        const Object& m_object;
        size_t m_next = 0;
    };

    bool ParseGuid(std::string_view text, GUID& guid);
    bool IsTemplate(const Object& object, const char* name);
}

#include "platform/String.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <new>
#include <ostream>
#include <strings.h>

namespace
{
    // The shared empty string: never freed, never written.
    struct NilBlock
    {
        StringData data;
        char zero[2];
    };

    class HeapStringManager final : public IStringManager
    {
    public:
        HeapStringManager()
        {
            m_nil.data.manager = this;
            m_nil.data.length = 0;
            m_nil.data.capacity = 0;
            m_nil.data.refs = 2;
            m_nil.zero[0] = m_nil.zero[1] = 0;
        }

        StringData* Allocate(int length) override
        {
            const int capacity = RoundCapacity(length);
            auto* data = static_cast<StringData*>(std::malloc(sizeof(StringData) + capacity + 1));
            if (!data)
                return nullptr;
            data->manager = this;
            data->length = 0;
            data->capacity = capacity;
            data->refs = 1;
            data->Chars()[0] = 0;
            return data;
        }

        void Free(StringData* data) override
        {
            if (data != &m_nil.data)
                std::free(data);
        }

        StringData* Reallocate(StringData* data, int length) override
        {
            const int capacity = RoundCapacity(length);
            auto* grown = static_cast<StringData*>(std::realloc(data, sizeof(StringData) + capacity + 1));
            if (!grown)
                return nullptr;
            grown->capacity = capacity;
            return grown;
        }

        StringData* GetNilString() override { return &m_nil.data; }
        IStringManager* Clone() override { return this; }

    private:
        static int RoundCapacity(int length) { return length < 8 ? 8 : ((length + 16) & ~15) - 1; }

        NilBlock m_nil;
    };

    bool IsNil(const StringData* data) { return data == data->manager->GetNilString(); }

    void ThrowOutOfMemory() { throw std::bad_alloc(); }

    bool InSet(char ch, const char* set) { return ch != 0 && std::strchr(set, ch) != nullptr; }

    bool IsSpace(char ch) { return std::isspace(static_cast<unsigned char>(ch)) != 0; }

    // Narrow text of a wide string: UTF-8, independent of the locale.
    std::string Narrow(const wchar_t* text)
    {
        std::string out;
        if (!text)
            return out;
        for (; *text; ++text)
        {
            const unsigned long c = static_cast<unsigned long>(*text);
            if (c < 0x80)
                out += static_cast<char>(c);
            else if (c < 0x800)
            {
                out += static_cast<char>(0xC0 | (c >> 6));
                out += static_cast<char>(0x80 | (c & 0x3F));
            }
            else if (c < 0x10000)
            {
                out += static_cast<char>(0xE0 | (c >> 12));
                out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                out += static_cast<char>(0x80 | (c & 0x3F));
            }
            else
            {
                out += static_cast<char>(0xF0 | ((c >> 18) & 0x07));
                out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
                out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                out += static_cast<char>(0x80 | (c & 0x3F));
            }
        }
        return out;
    }
}

void StringData::Release()
{
    if (refs < 0 || --refs <= 0)
        manager->Free(this);
}

IStringManager* StringManager::Process()
{
    // Deliberately never destroyed: strings held by static objects of either library are released
    // after every ordinary static object has gone.
    static HeapStringManager* manager = new HeapStringManager;
    return manager;
}

String::String() : String(StringManager::Process()) {}

String::String(IStringManager* manager)
{
    StringData* nil = manager->GetNilString();
    nil->AddRef();
    Attach(nil);
}

String::String(const String& other)
{
    StringData* data = other.Data();
    if (data->IsLocked())
    {
        Attach(data->manager->GetNilString());
        Data()->AddRef();
        SetText(other.m_chars, other.GetLength());
    }
    else
    {
        data->AddRef();
        Attach(data);
    }
}

String::String(String&& other) noexcept : String(static_cast<const String&>(other)) {}

String::String(const char* text) : String()
{
    if (text)
        SetText(text, static_cast<int>(std::strlen(text)));
}

String::String(const char* text, int length) : String()
{
    if (text && length > 0)
        SetText(text, length);
}

String::String(const wchar_t* text) : String(Narrow(text)) {}

String::String(const std::string& text) : String()
{
    SetText(text.data(), static_cast<int>(text.size()));
}

String::String(std::string_view text) : String()
{
    SetText(text.data(), static_cast<int>(text.size()));
}

String::String(char ch, int repeat) : String()
{
    if (repeat > 0)
    {
        PrepareWrite(repeat);
        std::memset(m_chars, ch, repeat);
        SetLength(repeat);
    }
}

String::~String() { Data()->Release(); }

String& String::operator=(const String& other)
{
    if (other.m_chars == m_chars)
        return *this;
    StringData* data = other.Data();
    if (data->IsLocked() || Data()->IsLocked())
    {
        SetText(other.m_chars, other.GetLength());
        return *this;
    }
    data->AddRef();
    Data()->Release();
    Attach(data);
    return *this;
}

String& String::operator=(String&& other) noexcept
{
    return *this = static_cast<const String&>(other);
}

String& String::operator=(const char* text)
{
    if (!text)
        Empty();
    else
        SetText(text, static_cast<int>(std::strlen(text)));
    return *this;
}

String& String::operator=(const wchar_t* text)
{
    const std::string narrow = Narrow(text);
    SetText(narrow.data(), static_cast<int>(narrow.size()));
    return *this;
}

String& String::operator=(char ch)
{
    SetText(&ch, 1);
    return *this;
}

String& String::operator+=(const String& other)
{
    if (other.m_chars == m_chars)
    {
        const String copy(other.m_chars, other.GetLength());
        Append(copy.m_chars, copy.GetLength());
    }
    else
        Append(other.m_chars, other.GetLength());
    return *this;
}

String& String::operator+=(const char* text)
{
    if (text)
        Append(text, static_cast<int>(std::strlen(text)));
    return *this;
}

String& String::operator+=(char ch)
{
    Append(&ch, 1);
    return *this;
}

void String::Empty()
{
    StringData* data = Data();
    if (data->length == 0 && !data->IsLocked())
        return;
    if (data->IsLocked() || !data->IsShared())
    {
        SetLength(0);
        return;
    }
    IStringManager* manager = data->manager;
    data->Release();
    StringData* nil = manager->GetNilString();
    nil->AddRef();
    Attach(nil);
}

char String::GetAt(int index) const
{
    // Reading the terminator is allowed, as for the class library's string.
    if (index < 0 || index > GetLength())
        return 0;
    return m_chars[index];
}

void String::SetAt(int index, char ch)
{
    if (index < 0 || index >= GetLength())
        return;
    const int length = GetLength();
    PrepareWrite(length);
    m_chars[index] = ch;
}

int String::Compare(const char* text) const { return std::strcmp(m_chars, text ? text : ""); }

int String::CompareNoCase(const char* text) const { return ::strcasecmp(m_chars, text ? text : ""); }

int String::Find(char ch, int start) const
{
    if (start < 0 || start >= GetLength())
        return -1;
    const void* hit = std::memchr(m_chars + start, ch, GetLength() - start);
    return hit ? static_cast<int>(static_cast<const char*>(hit) - m_chars) : -1;
}

int String::Find(const char* sub, int start) const
{
    if (!sub || start < 0 || start > GetLength())
        return -1;
    const char* hit = std::strstr(m_chars + start, sub);
    return hit ? static_cast<int>(hit - m_chars) : -1;
}

int String::FindOneOf(const char* chars) const
{
    const size_t at = std::strcspn(m_chars, chars ? chars : "");
    return static_cast<int>(at) < GetLength() ? static_cast<int>(at) : -1;
}

int String::ReverseFind(char ch) const
{
    const char* hit = std::strrchr(m_chars, ch);
    return hit ? static_cast<int>(hit - m_chars) : -1;
}

String String::Left(int count) const
{
    count = std::clamp(count, 0, GetLength());
    return count == GetLength() ? *this : String(m_chars, count);
}

String String::Right(int count) const
{
    count = std::clamp(count, 0, GetLength());
    return count == GetLength() ? *this : String(m_chars + GetLength() - count, count);
}

String String::Mid(int first) const { return Mid(first, GetLength()); }

String String::Mid(int first, int count) const
{
    first = std::max(first, 0);
    count = std::max(count, 0);
    if (first > GetLength())
        first = GetLength();
    if (count > GetLength() - first)
        count = GetLength() - first;
    if (first == 0 && count == GetLength())
        return *this;
    return String(m_chars + first, count);
}

String String::SpanIncluding(const char* chars) const
{
    return Left(static_cast<int>(std::strspn(m_chars, chars ? chars : "")));
}

String String::SpanExcluding(const char* chars) const
{
    return Left(static_cast<int>(std::strcspn(m_chars, chars ? chars : "")));
}

String String::Tokenize(const char* delims, int& start) const
{
    if (start < 0)
        return String(GetManager());
    if (!delims || !*delims)
    {
        if (start < GetLength())
            return Mid(start);
        start = -1;
        return String(GetManager());
    }
    if (start < GetLength())
    {
        const int from = start + static_cast<int>(std::strspn(m_chars + start, delims));
        if (from < GetLength())
        {
            const int count = static_cast<int>(std::strcspn(m_chars + from, delims));
            start = from + count + 1;
            return Mid(from, count);
        }
    }
    start = -1;
    return String(GetManager());
}

String& String::MakeLower()
{
    const int length = GetLength();
    PrepareWrite(length);
    for (int i = 0; i < length; ++i)
        m_chars[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(m_chars[i])));
    return *this;
}

String& String::MakeUpper()
{
    const int length = GetLength();
    PrepareWrite(length);
    for (int i = 0; i < length; ++i)
        m_chars[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(m_chars[i])));
    return *this;
}

String& String::MakeReverse()
{
    const int length = GetLength();
    PrepareWrite(length);
    std::reverse(m_chars, m_chars + length);
    return *this;
}

String& String::Trim() { return TrimRight().TrimLeft(); }
String& String::Trim(char ch) { return TrimRight(ch).TrimLeft(ch); }
String& String::Trim(const char* chars) { return TrimRight(chars).TrimLeft(chars); }

String& String::TrimLeft()
{
    int n = 0;
    while (n < GetLength() && IsSpace(m_chars[n]))
        ++n;
    return n ? (Delete(0, n), *this) : *this;
}

String& String::TrimLeft(char ch)
{
    int n = 0;
    while (n < GetLength() && m_chars[n] == ch)
        ++n;
    return n ? (Delete(0, n), *this) : *this;
}

String& String::TrimLeft(const char* chars)
{
    int n = 0;
    while (n < GetLength() && InSet(m_chars[n], chars))
        ++n;
    return n ? (Delete(0, n), *this) : *this;
}

String& String::TrimRight()
{
    int n = GetLength();
    while (n > 0 && IsSpace(m_chars[n - 1]))
        --n;
    Truncate(n);
    return *this;
}

String& String::TrimRight(char ch)
{
    int n = GetLength();
    while (n > 0 && m_chars[n - 1] == ch)
        --n;
    Truncate(n);
    return *this;
}

String& String::TrimRight(const char* chars)
{
    int n = GetLength();
    while (n > 0 && InSet(m_chars[n - 1], chars))
        --n;
    Truncate(n);
    return *this;
}

int String::Replace(char from, char to)
{
    int count = 0;
    const int length = GetLength();
    for (int i = 0; i < length; ++i)
        if (m_chars[i] == from)
            ++count;
    if (count == 0 || from == to)
        return from == to ? count : 0;
    PrepareWrite(length);
    for (int i = 0; i < length; ++i)
        if (m_chars[i] == from)
            m_chars[i] = to;
    return count;
}

int String::Replace(const char* from, const char* to)
{
    if (!from || !*from)
        return 0;
    if (!to)
        to = "";
    const int fromLength = static_cast<int>(std::strlen(from));
    std::string out;
    int count = 0;
    const char* p = m_chars;
    const char* end = m_chars + GetLength();
    while (p < end)
    {
        const char* hit = std::strstr(p, from);
        if (!hit || hit >= end)
            break;
        out.append(p, hit);
        out += to;
        p = hit + fromLength;
        ++count;
    }
    if (count == 0)
        return 0;
    out.append(p, end);
    SetText(out.data(), static_cast<int>(out.size()));
    return count;
}

int String::Remove(char ch)
{
    const int length = GetLength();
    if (Find(ch) < 0)
        return 0;
    PrepareWrite(length);
    int out = 0;
    for (int i = 0; i < length; ++i)
        if (m_chars[i] != ch)
            m_chars[out++] = m_chars[i];
    SetLength(out);
    return length - out;
}

int String::Insert(int index, char ch) { return Insert(index, String(ch).GetString()); }

int String::Insert(int index, const char* text)
{
    const int length = GetLength();
    index = std::clamp(index, 0, length);
    const int add = text ? static_cast<int>(std::strlen(text)) : 0;
    if (add == 0)
        return length;
    const std::string copy(text, add);
    PrepareWrite(length + add);
    std::memmove(m_chars + index + add, m_chars + index, length - index);
    std::memcpy(m_chars + index, copy.data(), add);
    SetLength(length + add);
    return length + add;
}

int String::Delete(int index, int count)
{
    const int length = GetLength();
    if (index < 0)
        index = 0;
    if (count <= 0 || index >= length)
        return length;
    count = std::min(count, length - index);
    PrepareWrite(length);
    std::memmove(m_chars + index, m_chars + index + count, length - index - count);
    SetLength(length - count);
    return length - count;
}

void String::Truncate(int length)
{
    if (length < 0 || length >= GetLength())
        return;
    PrepareWrite(GetLength());
    SetLength(length);
}

void String::Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

void String::AppendFormat(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    AppendFormatV(format, args);
    va_end(args);
}

void String::FormatV(const char* format, va_list args)
{
    Empty();
    AppendFormatV(format, args);
}

void String::AppendFormatV(const char* format, va_list args)
{
    va_list probe;
    va_copy(probe, args);
    const int add = std::vsnprintf(nullptr, 0, format, probe);
    va_end(probe);
    if (add <= 0)
        return;
    const int length = GetLength();
    PrepareWrite(length + add);
    std::vsnprintf(m_chars + length, add + 1, format, args);
    SetLength(length + add);
}

void String::Append(const char* text, int length)
{
    if (!text || length <= 0)
        return;
    const int old = GetLength();
    // The text may lie inside this string's own block.
    if (text >= m_chars && text <= m_chars + Data()->capacity)
    {
        const std::string copy(text, length);
        PrepareWrite(old + length);
        std::memcpy(m_chars + old, copy.data(), length);
    }
    else
    {
        PrepareWrite(old + length);
        std::memcpy(m_chars + old, text, length);
    }
    SetLength(old + length);
}

char* String::GetBuffer() { return GetBuffer(0); }

char* String::GetBuffer(int minLength)
{
    PrepareWrite(std::max(minLength, GetLength()));
    return m_chars;
}

char* String::GetBufferSetLength(int length)
{
    length = std::max(length, 0);
    PrepareWrite(length);
    SetLength(length);
    return m_chars;
}

void String::ReleaseBuffer(int newLength)
{
    StringData* data = Data();
    if (IsNil(data))
        return;
    if (newLength < 0)
        newLength = static_cast<int>(strnlen(m_chars, data->capacity));
    SetLength(std::min(newLength, data->capacity));
}

void String::Preallocate(int length)
{
    const int old = GetLength();
    PrepareWrite(std::max(length, old));
}

void String::SetText(const char* text, int length)
{
    if (length <= 0)
    {
        Empty();
        return;
    }
    // The source may be part of this string: copy first when it is.
    if (text >= m_chars && text <= m_chars + Data()->capacity)
    {
        const std::string copy(text, length);
        PrepareWrite(length);
        std::memcpy(m_chars, copy.data(), length);
    }
    else
    {
        PrepareWrite(length);
        std::memcpy(m_chars, text, length);
    }
    SetLength(length);
}

void String::PrepareWrite(int length)
{
    StringData* data = Data();
    if (data->IsShared() || IsNil(data))
        Fork(length);
    else if (data->capacity < length)
        Reallocate(length);
}

void String::Fork(int length)
{
    StringData* old = Data();
    IStringManager* manager = old->manager;
    StringData* data = manager->Allocate(std::max(length, old->length));
    if (!data)
        ThrowOutOfMemory();
    const int keep = std::min(old->length, std::max(length, old->length));
    std::memcpy(data->Chars(), old->Chars(), keep + 1);
    data->length = keep;
    old->Release();
    Attach(data);
}

void String::Reallocate(int length)
{
    StringData* data = Data();
    StringData* grown = data->manager->Reallocate(data, length);
    if (!grown)
        ThrowOutOfMemory();
    Attach(grown);
}

void String::SetLength(int length)
{
    StringData* data = Data();
    if (IsNil(data))
        return;
    data->length = length;
    data->Chars()[length] = 0;
}

String operator+(const String& a, const String& b)
{
    String r(a);
    r += b;
    return r;
}

String operator+(const String& a, const char* b)
{
    String r(a);
    r += b;
    return r;
}

String operator+(const char* a, const String& b)
{
    String r(a);
    r += b;
    return r;
}

String operator+(const String& a, char b)
{
    String r(a);
    r += b;
    return r;
}

String operator+(char a, const String& b)
{
    String r(a);
    r += b;
    return r;
}

bool operator==(const String& a, const String& b)
{
    return a.GetLength() == b.GetLength() && std::memcmp(a.GetString(), b.GetString(), a.GetLength()) == 0;
}
bool operator==(const String& a, const char* b) { return a.Compare(b) == 0; }
bool operator==(const char* a, const String& b) { return b.Compare(a) == 0; }
bool operator!=(const String& a, const String& b) { return !(a == b); }
bool operator!=(const String& a, const char* b) { return !(a == b); }
bool operator!=(const char* a, const String& b) { return !(a == b); }
bool operator<(const String& a, const String& b) { return a.Compare(b) < 0; }
bool operator<(const String& a, const char* b) { return a.Compare(b) < 0; }
bool operator<(const char* a, const String& b) { return b.Compare(a) > 0; }
bool operator>(const String& a, const String& b) { return a.Compare(b) > 0; }
bool operator<=(const String& a, const String& b) { return a.Compare(b) <= 0; }
bool operator>=(const String& a, const String& b) { return a.Compare(b) >= 0; }

std::ostream& operator<<(std::ostream& os, const String& s)
{
    return os.write(s.GetString(), s.GetLength());
}

std::istream& operator>>(std::istream& is, String& s)
{
    std::string word;
    is >> word;
    s = String(word);
    return is;
}

// Strings: construction and assignment, the shared buffer and its copy on write, joining and
// comparing, and streams.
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
    // The nil string is the manager's common empty block. Many strings may point to it, so it must
    // not be written.
    bool IsNil(const StringData* data) { return data == data->manager->GetNilString(); }

    void ThrowOutOfMemory() { throw std::bad_alloc(); }

    // Narrow text of a wide string: UTF-8, independent of the locale.
    std::string Narrow(const wchar_t* text)
    {
        std::string out;
        if (!text)
            return out;
        for (; *text; ++text)
        {
            // Each wchar_t is taken as one whole code point. U+20AC falls in the three-byte range
            // and becomes E2 82 AC.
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

String::String() : String(StringManager::Process()) {}

String::String(IStringManager* manager)
{
    StringData* nil = manager->GetNilString();
    // The nil block is counted like any other, so the destructor can release whatever block it
    // finds.
    nil->AddRef();
    Attach(nil);
}

// An unlocked block is shared by adding a reference. A locked one may be changed through a raw
// pointer, so its text is copied instead.
String::String(const String& other)
{
    StringData* data = other.Data();
    if (data->IsLocked())
    {
        // SetText works on the current block, so this string needs a valid one first.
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

// A move shares or copies just as a copy does; the source keeps its text.
String::String(String&& other) noexcept : String(static_cast<const String&>(other)) {}

String::String(const char* text) : String()
{
    if (text)
        SetText(text, static_cast<int>(std::strlen(text)));
}

String::String(const char* text, int length) : String()
{
    // Null text or a length of zero or less leaves the string empty.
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
        // Swaps the nil block for a private one before memset writes to it.
        PrepareWrite(repeat);
        std::memset(m_chars, ch, repeat);
        SetLength(repeat);
    }
}

String::~String() { Data()->Release(); }

String& String::operator=(const String& other)
{
    // Covers assignment to itself and two strings that already share a block.
    if (other.m_chars == m_chars)
        return *this;
    StringData* data = other.Data();
    // A lock on either side rules out sharing, so the characters are copied.
    if (data->IsLocked() || Data()->IsLocked())
    {
        SetText(other.m_chars, other.GetLength());
        return *this;
    }
    // The new block is held before the old one is let go, so no count drops to zero too early.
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
    // Also true for two different strings that share a block. The copy keeps the source text in
    // place while Append replaces the block.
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

// A private or locked block is kept and only its length is cleared, so its capacity can be used
// again. A shared block is given up for the nil block, leaving the other strings unchanged.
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
    // Read before Release, which may free the block.
    IStringManager* manager = data->manager;
    data->Release();
    StringData* nil = manager->GetNilString();
    nil->AddRef();
    Attach(nil);
}

void String::Append(const char* text, int length)
{
    if (!text || length <= 0)
        return;
    const int old = GetLength();
    // The text may lie inside this string's own block.
    if (text >= m_chars && text <= m_chars + Data()->capacity)
    {
        // PrepareWrite may free or move the block the text lies in, so the text is saved first.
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

// The present text is kept and the block has room for at least minLength characters. After writing
// through the pointer, call ReleaseBuffer so that the stored length matches the text.
char* String::GetBuffer(int minLength)
{
    PrepareWrite(std::max(minLength, GetLength()));
    return m_chars;
}

char* String::GetBufferSetLength(int length)
{
    length = std::max(length, 0);
    PrepareWrite(length);
    // The length is set before the caller fills the buffer, so all of these characters must be
    // written.
    SetLength(length);
    return m_chars;
}

void String::ReleaseBuffer(int newLength)
{
    StringData* data = Data();
    if (IsNil(data))
        return;
    // A negative length means "up to the terminator". The search stops at the capacity, in case
    // the caller wrote none.
    if (newLength < 0)
        newLength = static_cast<int>(strnlen(m_chars, data->capacity));
    SetLength(std::min(newLength, data->capacity));
}

void String::Preallocate(int length)
{
    const int old = GetLength();
    // Asking for less than the present length never cuts the text.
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

// Call this before changing characters. Afterwards the block is neither shared nor nil and holds
// at least length characters, but pointers taken from m_chars earlier may be stale.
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
    // The new block is never smaller than the old text, so keep is the full old length; the extra
    // byte copied is the terminator.
    const int keep = std::min(old->length, std::max(length, old->length));
    std::memcpy(data->Chars(), old->Chars(), keep + 1);
    data->length = keep;
    // Released only after the copy. If the allocation fails, the exception leaves the string with
    // its old block.
    old->Release();
    Attach(data);
}

void String::Reallocate(int length)
{
    StringData* data = Data();
    StringData* grown = data->manager->Reallocate(data, length);
    if (!grown)
        ThrowOutOfMemory();
    // The block may have moved, so m_chars must be set again.
    Attach(grown);
}

// Does not check the capacity: the caller makes room first. The nil block is skipped because other
// empty strings use it.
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
    // r may still share a's block here; the append gives it its own, so a does not change.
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
    // The length is compared first and memcmp does not stop at zero bytes, so text after an inner
    // zero counts too.
    return a.GetLength() == b.GetLength() && std::memcmp(a.GetString(), b.GetString(), a.GetLength()) == 0;
}
// Compares up to the first zero byte, and null counts as empty text.
bool operator==(const String& a, const char* b) { return a.Compare(b) == 0; }
bool operator==(const char* a, const String& b) { return b.Compare(a) == 0; }
bool operator!=(const String& a, const String& b) { return !(a == b); }
bool operator!=(const String& a, const char* b) { return !(a == b); }
bool operator!=(const char* a, const String& b) { return !(a == b); }
bool operator<(const String& a, const String& b) { return a.Compare(b) < 0; }
bool operator<(const String& a, const char* b) { return a.Compare(b) < 0; }
// The String must be the left side of Compare, so the test is turned round: a < b is the same as b
// > a.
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
    // Reads one word up to white space. If nothing can be read, word stays empty and so does s.
    std::string word;
    is >> word;
    s = String(word);
    return is;
}

// String: reference-counted narrow string with copy on write, in the manner of the class
// library's string class. Every String allocates through a StringManager; one process-wide manager
// lives in the platform library, so a String made in the engine can be released in the game
// library and the other way round.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>

#pragma GCC visibility push(default)

struct StringData;

// Allocator of string blocks. The process-wide one is StringManager::Process().
struct IStringManager
{
    virtual StringData* Allocate(int length) = 0;
    virtual void Free(StringData* data) = 0;
    virtual StringData* Reallocate(StringData* data, int length) = 0;
    virtual StringData* GetNilString() = 0;
    virtual IStringManager* Clone() = 0;

protected:
    ~IStringManager() = default;
};

// Block header; the characters follow it.
struct StringData
{
    IStringManager* manager;
    int length;     // characters in use
    int capacity;   // characters that fit, without the terminator
    long refs;      // < 0 while locked by GetBuffer

    char* Chars() { return reinterpret_cast<char*>(this + 1); }
    const char* Chars() const { return reinterpret_cast<const char*>(this + 1); }
    void AddRef() { if (refs >= 0) ++refs; }
    void Release();
    bool IsShared() const { return refs > 1; }
    bool IsLocked() const { return refs < 0; }
};

namespace StringManager
{
    // The process-wide manager over the C run-time heap; it lives until the process ends.
    IStringManager* Process();
}

class String
{
public:
    String();
    explicit String(IStringManager* manager);
    String(const String& other);
    String(String&& other) noexcept;
    String(const char* text);
    String(const char* text, int length);
    String(const wchar_t* text);
    String(const std::string& text);
    String(std::string_view text);
    String(char ch, int repeat = 1);
    ~String();

    String& operator=(const String& other);
    String& operator=(String&& other) noexcept;
    String& operator=(const char* text);
    String& operator=(const wchar_t* text);
    String& operator=(char ch);

    String& operator+=(const String& other);
    String& operator+=(const char* text);
    String& operator+=(char ch);

    int GetLength() const { return Data()->length; }
    bool IsEmpty() const { return GetLength() == 0; }
    void Empty();
    const char* GetString() const { return m_chars; }
    operator const char*() const { return m_chars; }
    std::string ToStd() const { return std::string(m_chars, GetLength()); }

    char GetAt(int index) const;
    void SetAt(int index, char ch);
    char operator[](int index) const { return GetAt(index); }

    int Compare(const char* text) const;
    int CompareNoCase(const char* text) const;

    int Find(char ch, int start = 0) const;
    int Find(const char* sub, int start = 0) const;
    int FindOneOf(const char* chars) const;
    int ReverseFind(char ch) const;

    String Left(int count) const;
    String Right(int count) const;
    String Mid(int first) const;
    String Mid(int first, int count) const;
    String SpanIncluding(const char* chars) const;
    String SpanExcluding(const char* chars) const;
    // Next token after 'start' delimited by any of 'delims'; empty and start = -1 at the end.
    String Tokenize(const char* delims, int& start) const;

    String& MakeLower();
    String& MakeUpper();
    String& MakeReverse();
    String& Trim();
    String& Trim(char ch);
    String& Trim(const char* chars);
    String& TrimLeft();
    String& TrimLeft(char ch);
    String& TrimLeft(const char* chars);
    String& TrimRight();
    String& TrimRight(char ch);
    String& TrimRight(const char* chars);

    int Replace(char from, char to);
    int Replace(const char* from, const char* to);
    int Remove(char ch);
    int Insert(int index, char ch);
    int Insert(int index, const char* text);
    int Delete(int index, int count = 1);
    void Truncate(int length);

    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void AppendFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void FormatV(const char* format, va_list args);
    void AppendFormatV(const char* format, va_list args);
    void Append(const char* text, int length);

    // Direct access for writing: at least minLength characters; ReleaseBuffer sets the length
    // (-1: up to the first zero).
    char* GetBuffer();
    char* GetBuffer(int minLength);
    char* GetBufferSetLength(int length);
    void ReleaseBuffer(int newLength = -1);
    void Preallocate(int length);

    IStringManager* GetManager() const { return Data()->manager; }

private:
    StringData* Data() const { return reinterpret_cast<StringData*>(m_chars) - 1; }
    void Attach(StringData* data) { m_chars = data->Chars(); }
    void SetText(const char* text, int length);
    void PrepareWrite(int length);          // unshared block with room for length characters
    void Reallocate(int length);
    void Fork(int length);
    void SetLength(int length);

    char* m_chars;
};

String operator+(const String& a, const String& b);
String operator+(const String& a, const char* b);
String operator+(const char* a, const String& b);
String operator+(const String& a, char b);
String operator+(char a, const String& b);

bool operator==(const String& a, const String& b);
bool operator==(const String& a, const char* b);
bool operator==(const char* a, const String& b);
bool operator!=(const String& a, const String& b);
bool operator!=(const String& a, const char* b);
bool operator!=(const char* a, const String& b);
bool operator<(const String& a, const String& b);
bool operator<(const String& a, const char* b);
bool operator<(const char* a, const String& b);
bool operator>(const String& a, const String& b);
bool operator<=(const String& a, const String& b);
bool operator>=(const String& a, const String& b);

// Insertion writes the text; extraction empties the string, skips leading white space and takes
// characters up to the next white space or the end, as for a standard string.
std::ostream& operator<<(std::ostream& os, const String& s);
std::istream& operator>>(std::istream& is, String& s);

namespace std
{
    template <>
    struct hash<String>
    {
        size_t operator()(const String& s) const noexcept
        {
            return hash<string_view>()(string_view(s.GetString(), s.GetLength()));
        }
    };
}

#pragma GCC visibility pop

// Strings: reading characters, searching, changing case, trimming, replacing, inserting and
// deleting, and formatting.
#include "platform/String.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace
{
    // strchr also finds the terminator of set, so a zero character has to be ruled out first.
    bool InSet(char ch, const char* set) { return ch != 0 && std::strchr(set, ch) != nullptr; }

    // isspace is undefined for negative values, which bytes from 0x80 up would be where char is
    // signed.
    bool IsSpace(char ch) { return std::isspace(static_cast<unsigned char>(ch)) != 0; }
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
    // Unlike GetAt, this excludes the terminator's position: overwriting it would leave the text
    // without an end.
    if (index < 0 || index >= GetLength())
        return;
    const int length = GetLength();
    // Gives this string its own block, so strings that shared it keep their character.
    PrepareWrite(length);
    m_chars[index] = ch;
}

int String::Compare(const char* text) const { return std::strcmp(m_chars, text ? text : ""); }

int String::CompareNoCase(const char* text) const { return ::strcasecmp(m_chars, text ? text : ""); }

int String::Find(char ch, int start) const
{
    // The search goes by length, not by terminator, so it also looks past inner zero bytes.
    if (start < 0 || start >= GetLength())
        return -1;
    const void* hit = std::memchr(m_chars + start, ch, GetLength() - start);
    return hit ? static_cast<int>(static_cast<const char*>(hit) - m_chars) : -1;
}

int String::Find(const char* sub, int start) const
{
    // start may equal the length: an empty sub is found there, and other text gives -1.
    if (!sub || start < 0 || start > GetLength())
        return -1;
    const char* hit = std::strstr(m_chars + start, sub);
    return hit ? static_cast<int>(hit - m_chars) : -1;
}

int String::FindOneOf(const char* chars) const
{
    const size_t at = std::strcspn(m_chars, chars ? chars : "");
    // strcspn returns the full length when no character matches, which becomes -1.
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
    // The whole text is returned as a copy of this string, which can share the block instead of
    // copying characters.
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
    // Written as a subtraction because first + count could overflow for a very large count. Mid(4,
    // 10) of "abcdef" gives "ef".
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

// start carries the position from call to call and begins at 0; -1 means there are no more tokens.
// For "a,,b" and ",", the calls give "a" with start 2, "b" with start 5, then an empty string with
// start -1. Empty tokens are skipped.
String String::Tokenize(const char* delims, int& start) const
{
    if (start < 0)
        return String(GetManager());
    if (!delims || !*delims)
    {
        // Without delimiters the rest of the text is the token, and start is not moved.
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
            // Steps over the delimiter that ended the token. After the last token this lies beyond
            // the length, which the next call takes as the end.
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
    // Works byte by byte in the current C locale; the cast keeps the argument in the range tolower
    // accepts.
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

// The right end goes first, so TrimLeft has fewer characters to move.
String& String::Trim() { return TrimRight().TrimLeft(); }
String& String::Trim(char ch) { return TrimRight(ch).TrimLeft(ch); }
String& String::Trim(const char* chars) { return TrimRight(chars).TrimLeft(chars); }

String& String::TrimLeft()
{
    int n = 0;
    while (n < GetLength() && IsSpace(m_chars[n]))
        ++n;
    // With nothing to trim, Delete is not called and a shared block stays shared.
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
    // Does nothing when n is still the full length, so an unchanged string is not forked.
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
    // Counting first avoids forking a shared block when nothing matches. Replacing a character by
    // itself reports the matches without writing.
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
    // The result is built apart from the block, because from and to may point into this string and
    // the length may change.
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
        // The search goes on after the match and does not look at inserted text: "aa" to "b" turns
        // "aaa" into "ba" and returns 1.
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

// The temporary String lives until the inner Insert returns. A zero character makes empty text, so
// nothing is inserted.
int String::Insert(int index, char ch) { return Insert(index, String(ch).GetString()); }

// An index out of range is moved to the nearest end. The result is the new length, or the old one
// when there is nothing to insert.
int String::Insert(int index, const char* text)
{
    const int length = GetLength();
    index = std::clamp(index, 0, length);
    const int add = text ? static_cast<int>(std::strlen(text)) : 0;
    if (add == 0)
        return length;
    // text may point into this string, whose block can move in PrepareWrite.
    const std::string copy(text, add);
    PrepareWrite(length + add);
    // The tail makes room first, and memmove allows the overlap. Inserting "XY" at 1 in "abcd"
    // moves "bcd" from 1 to 3 and gives "aXYbcd".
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
    // Moves the tail over the gap: Delete(1, 2) on "abcdef" moves 3 characters from 3 to 1 and
    // leaves "adef". The result is the new length.
    std::memmove(m_chars + index, m_chars + index + count, length - index - count);
    SetLength(length - count);
    return length - count;
}

// Only shortens; a length that is negative or not below the present one changes nothing.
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
    // The old text is cleared before the arguments are read, so none of them may point into this
    // string.
    Empty();
    AppendFormatV(format, args);
}

void String::AppendFormatV(const char* format, va_list args)
{
    va_list probe;
    // Measuring uses up a va_list, so it runs on a copy and args stays fresh for the real output.
    va_copy(probe, args);
    const int add = std::vsnprintf(nullptr, 0, format, probe);
    va_end(probe);
    // An error or empty output leaves the string as it was.
    if (add <= 0)
        return;
    const int length = GetLength();
    // The block may move here, after measuring and before writing, so arguments must not point
    // into it.
    PrepareWrite(length + add);
    // The size counts the terminator, hence add + 1.
    std::vsnprintf(m_chars + length, add + 1, format, args);
    SetLength(length + add);
}

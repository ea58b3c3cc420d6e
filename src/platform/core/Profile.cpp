/*
 * Reads and writes INI files for the Win32 private profile calls. Each call loads the whole file
 * into a Profile, one Line for each line of text, and a change is written back by saving all
 * lines. Lookups use the parsed kind, name and value, but Save writes the stored text, so comments
 * and spacing of untouched lines survive. The find methods return line indexes, which an insertion
 * or erasure makes stale.
 */
#include "platform/win32_error.h"
#include "platform/win32_profile.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <strings.h>
#include <vector>

namespace
{
    const char* const s_blanks = " \t\r\n";

    std::string Trim(const std::string& text)
    {
        const size_t first = text.find_first_not_of(s_blanks);
        if (first == std::string::npos)
            return std::string();
        const size_t last = text.find_last_not_of(s_blanks);
        return text.substr(first, last - first + 1);
    }

    std::string PathOf(const char* fileName)
    {
        std::string path = fileName ? fileName : "";
        for (char& c : path)
            if (c == '\\')
                c = '/';
        return path;
    }

    // Save writes only text; the other fields are derived from it by Parse. To change a line,
    // replace it with a newly parsed one, or the two will disagree.
    struct Line
    {
        std::string text;   // without the line end
        enum Kind { Other, Section, Key } kind = Other;
        std::string name;   // section name or key, trimmed
        std::string value;  // key's value, trimmed, quotes stripped
    };

    struct Profile
    {
        std::vector<Line> lines;
        std::string eol = "\n";
        bool exists = false;

        // First line of the section, lines.size() when missing.
        size_t FindSection(const char* section) const
        {
            for (size_t i = 0; i < lines.size(); ++i)
                if (lines[i].kind == Line::Section && strcasecmp(lines[i].name.c_str(), section) == 0)
                    return i;
            return lines.size();
        }

        // The line after the section's last line.
        size_t SectionEnd(size_t start) const
        {
            size_t i = start + 1;
            while (i < lines.size() && lines[i].kind != Line::Section)
                ++i;
            return i;
        }

        // The first of several equal keys wins. A missing key gives the section's end, which is
        // what callers compare with; section must be the index of an existing section line.
        size_t FindKey(size_t section, const char* key) const
        {
            const size_t end = SectionEnd(section);
            for (size_t i = section + 1; i < end; ++i)
                if (lines[i].kind == Line::Key && strcasecmp(lines[i].name.c_str(), key) == 0)
                    return i;
            return end;
        }
    };

    // Blank lines, lines starting with ';' and lines without '=' stay Other, so lookups pass over
    // them. The line: Name = "a b" gives the name Name and the value a b.
    Line Parse(const std::string& text)
    {
        Line line;
        line.text = text;
        const std::string trimmed = Trim(text);
        if (trimmed.empty() || trimmed[0] == ';')
            return line;
        if (trimmed[0] == '[')
        {
            const size_t close = trimmed.find(']');
            line.kind = Line::Section;
            // In "[Main]" the closing bracket is at 5, so 4 characters from position 1 are taken.
            // Without a closing bracket the rest of the line is the name.
            line.name = Trim(trimmed.substr(1, close == std::string::npos ? std::string::npos : close - 1));
            return line;
        }
        const size_t eq = trimmed.find('=');
        if (eq == std::string::npos)
            return line;
        line.kind = Line::Key;
        line.name = Trim(trimmed.substr(0, eq));
        std::string value = Trim(trimmed.substr(eq + 1));
        // One matching pair is removed. The size test keeps a single quote character from counting
        // as both ends.
        if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
            value = value.substr(1, value.size() - 2);
        line.value = value;
        return line;
    }

    // A file that cannot be opened gives an empty profile, so writing to a new file needs no
    // special case.
    Profile Load(const char* fileName)
    {
        Profile profile;
        std::ifstream in(PathOf(fileName), std::ios::binary);
        if (!in)
            return profile;
        profile.exists = true;
        std::string text;
        bool first = true;
        while (std::getline(in, text))
        {
            if (!text.empty() && text.back() == '\r')
            {
                text.pop_back();
                // The first line alone picks the line end for the whole file; Save then writes all
                // lines with it.
                if (first)
                    profile.eol = "\r\n";
            }
            first = false;
            profile.lines.push_back(Parse(text));
        }
        return profile;
    }

    bool Save(const Profile& profile, const char* fileName)
    {
        std::ofstream out(PathOf(fileName), std::ios::binary | std::ios::trunc);
        if (!out)
        {
            SetLastError(Win32ErrorFromErrno(errno));
            return false;
        }
        for (const Line& line : profile.lines)
            out << line.text << profile.eol;
        // Buffered text may fail only when it reaches the file, so it is flushed before the state
        // is tested.
        out.flush();
        if (!out)
        {
            SetLastError(ERROR_ACCESS_DENIED);
            return false;
        }
        return true;
    }

    // The result leaves out the terminator. "hello" into 4 bytes gives "hel", returns 3 and sets
    // ERROR_MORE_DATA.
    DWORD CopyOut(const std::string& text, LPSTR buffer, DWORD size)
    {
        if (!buffer || size == 0)
            return 0;
        const DWORD n = text.size() < size ? static_cast<DWORD>(text.size()) : size - 1;
        std::memcpy(buffer, text.data(), n);
        buffer[n] = 0;
        if (n < text.size())
            SetLastError(ERROR_MORE_DATA);
        return n;
    }

    // A list of names, each ending with a zero, the list with a second zero.
    DWORD CopyList(const std::vector<std::string>& names, LPSTR buffer, DWORD size)
    {
        if (!buffer || size == 0)
            return 0;
        // One byte holds only a terminator, and size - 2 below would wrap around.
        if (size == 1)
        {
            buffer[0] = 0;
            return 0;
        }
        DWORD used = 0;
        for (const std::string& name : names)
        {
            // The last byte is reserved for the second zero. "ab" and "cd" fit in 7 bytes and
            // return 6; with 6 bytes the second name is cut to "c" and the result is 4.
            if (used + name.size() + 1 > size - 1)
            {
                // Cut: as much as fits, then the two zeros; the result is size - 2. The names
                // before may already fill all but the last byte.
                const DWORD room = used < size - 1 ? size - 2 - used : 0;
                std::memcpy(buffer + used, name.data(), room);
                buffer[size - 2] = 0;
                buffer[size - 1] = 0;
                SetLastError(ERROR_MORE_DATA);
                return size - 2;
            }
            std::memcpy(buffer + used, name.c_str(), name.size() + 1);
            used += static_cast<DWORD>(name.size()) + 1;
        }
        buffer[used] = 0;
        return used;
    }
}

// A null section lists all section names and a null key lists the section's keys; otherwise one
// value is looked up.
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultText, LPSTR buffer, DWORD size,
                               LPCSTR fileName)
{
    const Profile profile = Load(fileName);
    if (!section)
    {
        std::vector<std::string> names;
        for (const Line& line : profile.lines)
            if (line.kind == Line::Section)
                names.push_back(line.name);
        return CopyList(names, buffer, size);
    }
    const size_t start = profile.FindSection(section);
    if (!key)
    {
        std::vector<std::string> names;
        if (start < profile.lines.size())
            for (size_t i = start + 1; i < profile.SectionEnd(start); ++i)
                if (profile.lines[i].kind == Line::Key)
                    names.push_back(profile.lines[i].name);
        return CopyList(names, buffer, size);
    }
    if (start < profile.lines.size())
    {
        const size_t at = profile.FindKey(start, key);
        // A key with an empty value counts as found, so the default is not used for it.
        if (at < profile.SectionEnd(start))
            return CopyOut(profile.lines[at].value, buffer, size);
    }
    std::string fallback = defaultText ? defaultText : "";
    const size_t last = fallback.find_last_not_of(' ');
    // Trailing spaces of the default are dropped; a default of nothing but spaces becomes empty.
    fallback.erase(last == std::string::npos ? 0 : last + 1);
    // Set although a default is returned, so a caller can tell it from a stored value. CopyOut
    // replaces it with ERROR_MORE_DATA when the default is cut.
    SetLastError(ERROR_FILE_NOT_FOUND);
    return CopyOut(fallback, buffer, size);
}

// A null key removes the whole section and a null value removes the key. If the section does not
// exist, removal succeeds without writing the file.
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName)
{
    if (!section || !fileName)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Profile profile = Load(fileName);
    size_t start = profile.FindSection(section);
    if (!key)
    {
        if (start < profile.lines.size())
        {
            profile.lines.erase(profile.lines.begin() + start, profile.lines.begin() + profile.SectionEnd(start));
            return Save(profile, fileName) ? TRUE : FALSE;
        }
        return TRUE;
    }
    if (start == profile.lines.size())
    {
        if (!value)
            return TRUE;
        std::string header("[");
        header += section;
        header += ']';
        // A new section goes to the end of the file. The header is parsed like a loaded line so
        // that its kind is Section and the searches below work from it.
        profile.lines.push_back(Parse(header));
        start = profile.lines.size() - 1;
    }
    const std::string text = std::string(key) + "=" + (value ? value : "");
    const size_t at = profile.FindKey(start, key);
    const size_t end = profile.SectionEnd(start);
    if (at < end)
    {
        if (value)
            profile.lines[at] = Parse(text);
        else
            profile.lines.erase(profile.lines.begin() + at);
    }
    else if (value)
    {
        // After the section's last key, before the blank lines that end it.
        size_t insert = end;
        // With the header at 0, keys at 1 and 2, a blank line at 3 and the next header at 4,
        // insert moves from 4 to 3. The bound keeps the new key below its own header.
        while (insert > start + 1 && profile.lines[insert - 1].kind == Line::Other && Trim(profile.lines[insert - 1].text).empty())
            --insert;
        profile.lines.insert(profile.lines.begin() + insert, Parse(text));
    }
    return Save(profile, fileName) ? TRUE : FALSE;
}

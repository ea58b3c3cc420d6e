/*
 * Tests the profile functions that read and write INI text, and the IniFile class that adds typed
 * access to such files. The file tests write a small text into a ScratchDir, then call
 * GetPrivateProfileStringA and WritePrivateProfileStringA directly, or go through IniFile, where
 * SetSection picks the section that later Read and Write calls use. Results of writing are
 * compared byte for byte, so comments, blank lines and line endings count as much as the values.
 */
#include "ScratchDir.h"

#include "IniFile.h"
#include "platform/win32_profile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace Vandrel;

namespace
{

    // Reads one value and checks that the returned count is the text length without its zero. The
    // 'X' fill means a terminating zero can come only from the call itself.
    std::string Get(const std::string& file, const char* section, const char* key, const char* def, DWORD size = 260)
    {
        std::vector<char> buffer(size + 1, 'X');
        const DWORD n = GetPrivateProfileStringA(section, key, def, buffer.data(), size, file.c_str());
        EXPECT_EQ(n, std::strlen(buffer.data()));
        return std::string(buffer.data(), n);
    }
}

TEST(ProfileFunctions, ReadingSemantics)
{
    ScratchDir dir;
    const std::string file = dir.Write("a.ini",
        "; comment\n[Graphics]\n  Width = 1024 \nHeight=\"768\"\nQuoted='x y'\nHalf=\"open\n;Gone=1\nEmpty=\n"
        "Width=2\n[ other ]\r\nKey=v\r\n[graphics]\nLate=1\n");
    struct Case { const char* section; const char* key; const char* def; const char* expected; };
    const Case cases[] = {
        {"Graphics", "Width", "0", "1024"},        // blanks trimmed, first duplicate wins
        {"GRAPHICS", "width", "0", "1024"},        // letter case ignored
        {"Graphics", "Height", "0", "768"},        // one pair of quotes stripped
        {"Graphics", "Quoted", "", "x y"},
        {"Graphics", "Half", "", "\"open"},        // unmatched quote kept
        {"Graphics", "Gone", "d", "d"},            // comment line
        {"Graphics", "Empty", "d", ""},            // present but empty
        {"Graphics", "Late", "d", "d"},            // only the first section of a name counts
        {"other", "Key", "", "v"},                 // section name trimmed, CR LF lines
        {"Missing", "Key", "def  ", "def"},        // default with its trailing blanks cut
        {"Graphics", "Missing", nullptr, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Get(file, c.section, c.key, c.def), c.expected) << c.section << "/" << c.key;
    // A file that does not exist reads as if the key were missing: the default comes back.
    EXPECT_EQ(Get(dir / "none.ini", "Graphics", "Width", "800"), "800");
}

TEST(ProfileFunctions, CutToTheBufferAndListing)
{
    ScratchDir dir;
    const std::string file = dir.Write("a.ini", "[S]\nlong=abcdefghij\nk2=1\n[T]\n");
    EXPECT_EQ(Get(file, "S", "long", "", 5), "abcd");          // size - 1 characters
    // A default is cut by the same rule as a value: size 4 leaves three characters and the zero.
    EXPECT_EQ(Get(file, "S", "missing", "0123456789", 4), "012");
    char list[64];
    // A null section lists the section names, each ended by a zero. The count takes in those zeros
    // but not the extra one that closes the list, so S and T give 4.
    DWORD n = GetPrivateProfileStringA(nullptr, nullptr, "", list, sizeof list, file.c_str());
    EXPECT_EQ(std::string(list, n), std::string("S\0T\0", 4));
    // A null key lists the keys of one section: "long" and "k2" with their zeros make 5 + 3 = 8.
    n = GetPrivateProfileStringA("S", nullptr, "", list, sizeof list, file.c_str());
    EXPECT_EQ(std::string(list, n), std::string("long\0k2\0", 8));
    // The whole key list needs 9 bytes. With 5, three characters fit before the two closing zeros,
    // and the count is size - 2.
    n = GetPrivateProfileStringA("S", nullptr, "", list, 5, file.c_str());
    EXPECT_EQ(n, 3u);
    EXPECT_EQ(std::string(list, 5), std::string("lon\0\0", 5));
}

TEST(ProfileFunctions, ListsAreCutInsideEveryBufferSize)
{
    ScratchDir dir;
    const std::string file = dir.Write("a.ini", "[Display]\nWidth=1\nHz=2\nDepth=3\n[Sound]\n");
    // The explicit lengths keep the inner zeros, at which a plain literal would stop: 8 + 6 + 1 =
    // 15 for the sections, 6 + 3 + 6 + 1 = 16 for the keys.
    struct Listing { const char* section; std::string full; } listings[] = {
        {nullptr, std::string("Display\0Sound\0\0", 15)},
        {"Display", std::string("Width\0Hz\0Depth\0\0", 16)},
    };
    for (const Listing& l : listings)
    {
        // Every size up to past the whole list, the sizes where the names before fill all but one
        // byte among them.
        for (DWORD size = 1; size <= l.full.size() + 2; ++size)
        {
            // Eight guard bytes beyond the stated size show a write past the end.
            std::vector<char> buffer(size + 8, 'X');
            const DWORD n = GetPrivateProfileStringA(l.section, nullptr, "", buffer.data(), size, file.c_str());
            // What fits, then two zeros inside the buffer; a size of one holds one zero.
            const bool whole = size >= l.full.size();
            // For the sections at size 10, the first 8 bytes are "Display" with its zero, followed
            // by two more zeros.
            const std::string expected =
                whole ? l.full : size == 1 ? std::string(1, '\0') : l.full.substr(0, size - 2) + std::string(2, '\0');
            // The closing zero is not counted: 14 for the whole section list, size - 2 for a cut
            // one, 0 for a single byte.
            EXPECT_EQ(n, whole ? l.full.size() - 1 : size == 1 ? 0 : size - 2) << size;
            EXPECT_EQ(std::string(buffer.data(), expected.size()), expected) << size;
            EXPECT_EQ(std::string(buffer.data() + size, 8), std::string(8, 'X')) << size;   // nothing past it
        }
    }
}

TEST(ProfileFunctions, WritingKeepsTheRestOfTheFile)
{
    ScratchDir dir;
    const std::string file = dir.Write("a.ini", "; keep me\n[A]\nx=1\ny = 2\n\n[B]\nz=3\n");
    // Section and key match without regard to case, and the old line "y = 2" is replaced in place
    // by the caller's spelling, "Y=20".
    EXPECT_TRUE(WritePrivateProfileStringA("a", "Y", "20", file.c_str()));
    // A new key goes after the section's last key, ahead of the blank line that parts it from [B].
    EXPECT_TRUE(WritePrivateProfileStringA("A", "w", "4", file.c_str()));
    EXPECT_TRUE(WritePrivateProfileStringA("C", "k", "v", file.c_str()));
    // A null value removes the key but leaves the header of the now empty section.
    EXPECT_TRUE(WritePrivateProfileStringA("B", "z", nullptr, file.c_str()));
    EXPECT_EQ(ReadFileBytes(file), "; keep me\n[A]\nx=1\nY=20\nw=4\n\n[B]\n[C]\nk=v\n");
    // A null key removes the whole section, its trailing blank line included.
    EXPECT_TRUE(WritePrivateProfileStringA("A", nullptr, nullptr, file.c_str()));
    EXPECT_EQ(ReadFileBytes(file), "; keep me\n[B]\n[C]\nk=v\n");
    // A missing file is made; a file in a missing directory cannot be.
    EXPECT_TRUE(WritePrivateProfileStringA("S", "k", "v", (dir / "new.ini").c_str()));
    EXPECT_EQ(ReadFileBytes(dir / "new.ini"), "[S]\nk=v\n");
    EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "v", (dir / "no/such/dir.ini").c_str()));
    // CR LF files stay CR LF.
    const std::string crlf = dir.Write("c.ini", "[S]\r\na=1\r\n");
    EXPECT_TRUE(WritePrivateProfileStringA("S", "b", "2", crlf.c_str()));
    EXPECT_EQ(ReadFileBytes(crlf), "[S]\r\na=1\r\nb=2\r\n");
}

TEST(IniFile, BareNamesGetTheWorkingDirectory)
{
    struct Case { const char* name; const char* file; };
    // Windows looks for a bare profile name in its own directory, so such names get "./". A
    // backslash, a drive colon or a leading slash leaves the name alone.
    const Case cases[] = {
        {"vandrel.ini", "./vandrel.ini"},
        {"Data/AttackData.ini", "./Data/AttackData.ini"},
        {"Data\\AttackData.ini", "Data\\AttackData.ini"},
        {"C:input.ini", "C:input.ini"},
        {"/abs/input.ini", "/abs/input.ini"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(IniFile(c.name).GetFile(), c.file);
}

TEST(IniFile, TypedReadsKeepTheDefaultOnBadText)
{
    ScratchDir dir;
    const std::string file = dir.Write("v.ini",
        "[Graphics]\nWidth=1024abc\nWindowed=yes\nVSync=1\nGamma=1.5\nBpp=-\nRefreshRate=75\nDepth=-3\n"
        "Long=" + std::string(600, '7') + "\n");
    IniFile ini(file);
    ini.SetSection("Graphics");
    // The starting values differ from the expected ones, so a read that assigned nothing would be
    // noticed.
    unsigned width = 0, bpp = 0, refresh = 0, missing = 0, longValue = 0;
    bool windowed = true, vsync = false;
    float gamma = 0;
    int depth = 0;
    ini.Read(width, "Width", 800u);
    ini.Read(windowed, "Windowed", false);
    ini.Read(vsync, "VSync", false);
    ini.Read(gamma, "Gamma", 1.0f);
    ini.Read(bpp, "Bpp", 16u);
    ini.Read(refresh, "RefreshRate", 60u);
    ini.Read(missing, "Height", 600u);
    ini.Read(depth, "Depth", 0);
    ini.Read(longValue, "Long", 5u);
    EXPECT_EQ(width, 1024u);
    EXPECT_FALSE(windowed);
    EXPECT_TRUE(vsync);
    EXPECT_FLOAT_EQ(gamma, 1.5f);
    // A lone minus sign holds no number, while the leading digits of "1024abc" do.
    EXPECT_EQ(bpp, 16u);
    EXPECT_EQ(refresh, 75u);
    EXPECT_EQ(missing, 600u);
    EXPECT_EQ(depth, -3);
    EXPECT_EQ(longValue, 5u);   // cut by the read buffer: the default
}

TEST(IniFile, WritesBooleansAsDigitsAndFloatsWithSixDigits)
{
    ScratchDir dir;
    IniFile ini(dir / "w.ini");
    ini.SetSection("Startup");
    EXPECT_TRUE(ini.Write(true, "ShowFPS"));
    ini.SetSection("Graphics");
    EXPECT_TRUE(ini.Write(0.123456789f, "Gamma"));
    EXPECT_TRUE(ini.Write(800u, "Width"));
    EXPECT_TRUE(ini.Write(-1, "Int"));
    EXPECT_TRUE(ini.Write(7ul, "AAQuality"));
    // Keys follow the order of the writes, and the first write made the file.
    EXPECT_EQ(ReadFileBytes(dir / "w.ini"), "[Startup]\nShowFPS=1\n[Graphics]\nGamma=0.123457\nWidth=800\nInt=-1\nAAQuality=7\n");
    bool show = false;
    ini.SetSection("Startup");
    ini.Read(show, "ShowFPS", false);
    EXPECT_TRUE(show);
    // Naming a file in a missing directory is accepted; the write is what fails.
    IniFile unwritable(dir / "missing/w.ini");
    unwritable.SetSection("S");
    EXPECT_FALSE(unwritable.Write(1, "k"));
}

/*
 * Tests the String class through its sharing of text between copies, its slicing, searching and
 * editing, and its formatted, raw-buffer and stream input. The tests build their own strings and
 * pass nothing on to one another. Bounds outside the text are expected to clamp, not fail.
 */
#include "platform/String.h"

#include <gtest/gtest.h>

#include <sstream>

TEST(String, CopiesShareUntilWritten)
{
    String a("level");
    String b = a;
    // Equal pointers prove that the copy shares one text; appending to b then has to give it a
    // text of its own.
    EXPECT_EQ(a.GetString(), b.GetString());
    b += "s";
    EXPECT_STREQ(a, "level");
    EXPECT_STREQ(b, "levels");
}

TEST(String, SlicesClampToTheText)
{
    const String s("maps/newmap.bsp");
    EXPECT_EQ(s.Left(4), "maps");
    EXPECT_EQ(s.Right(3), "bsp");
    EXPECT_EQ(s.Mid(5, 6), "newmap");
    EXPECT_EQ(s.Mid(12), "bsp");
    EXPECT_EQ(s.Mid(40), "");
    EXPECT_EQ(s.Left(-1), "");
    EXPECT_EQ(s.Right(99), s);
    EXPECT_EQ(s.ReverseFind('.'), 11);
    EXPECT_EQ(s.ReverseFind('\\'), -1);
    EXPECT_EQ(s.Find("new"), 5);
}

TEST(String, TokenizeSkipsEmptyPieces)
{
    const String s("\none\n\ntwo\n");
    int pos = 0;
    // The place is carried in pos between calls, and -1 marks the end.
    EXPECT_EQ(s.Tokenize("\n", pos), "one");
    EXPECT_EQ(s.Tokenize("\n", pos), "two");
    EXPECT_EQ(s.Tokenize("\n", pos), "");
    EXPECT_EQ(pos, -1);
}

TEST(String, EditingOperations)
{
    String s("  Hello World  ");
    s.Trim();
    EXPECT_EQ(s, "Hello World");
    // Remove and Replace return how many changes they made.
    EXPECT_EQ(s.Remove('o'), 2);
    EXPECT_EQ(s, "Hell Wrld");
    EXPECT_EQ(s.Replace("ll", "LL"), 1);
    EXPECT_EQ(s, "HeLL Wrld");
    s.MakeLower();
    EXPECT_EQ(s, "hell wrld");
    EXPECT_EQ(s.CompareNoCase("HELL WRLD"), 0);
    s.Insert(4, ',');
    EXPECT_EQ(s, "hell, wrld");
    s.Delete(0, 6);
    EXPECT_EQ(s, "wrld");
}

TEST(String, FormatAndAppendFormat)
{
    String s;
    s.Format("%4.0f fps", 59.7);
    EXPECT_EQ(s, "  60 fps");
    s.AppendFormat(" %d/%s", 3, "x");
    EXPECT_EQ(s, "  60 fps 3/x");
}

TEST(String, AppendingItselfIsSafe)
{
    String s("ab");
    s += s;
    // The argument points into the string's own text, so growing must not free that text before it
    // is copied.
    s += s.GetString();
    EXPECT_EQ(s, "abababab");
}

TEST(String, BufferAccess)
{
    String s;
    char* p = s.GetBuffer(16);
    // GetBuffer(16) gives room for 16 characters and a zero, hence 17.
    std::snprintf(p, 17, "%s", "written");
    // The length is taken from the zero just written.
    s.ReleaseBuffer();
    EXPECT_EQ(s.GetLength(), 7);
    EXPECT_EQ(s, "written");
}

TEST(String, StreamExtractionTakesOneWord)
{
    std::istringstream is("   first second");
    String a, b, c;
    is >> a >> b;
    EXPECT_EQ(a, "first");
    EXPECT_EQ(b, "second");
    is >> c;
    EXPECT_TRUE(is.fail());
    EXPECT_TRUE(c.IsEmpty());
}

TEST(String, WideTextBecomesNarrow)
{
    const wchar_t* wide = L"vandrel.exe";
    EXPECT_EQ(String(wide), "vandrel.exe");
}

TEST(String, ComparisonsOrderByBytes)
{
    EXPECT_TRUE(String("abc") < String("abd"));
    // Capitals have the lower byte values.
    EXPECT_TRUE(String("ABC") < "abc");
    EXPECT_FALSE(String("abc") == "ABC");
    EXPECT_TRUE(String() == "");
}

/*
 * Checks how EntParser finds a key in the current block of an entity text and converts its quoted
 * value, with the caller's default as the answer when the key is missing or the value does not
 * convert. Read() makes a new parser for a single value, while the block tests keep one parser and
 * move it on with NextEntity(). A new parser already stands on the first block, so values are read
 * before the first step.
 */
#include "EntParser.h"

#include <gtest/gtest.h>

#include <string>

using Vandrel::EntParser;

namespace
{
    // The line without quotes and the key without a value stand inside the first block, and
    // NextEntity() has to get past both to find the second.
    const char* const BLOCKS =
        "{\n"
        "\"classname\" \"func_door\"\n"
        "\"model\" \"*3\"\n"
        "\"target\" \"door1\"\n"
        "\"group\" \"a\"\n"
        "\"groupID\" \"b\"\n"
        "\"Sky\" \"space\"\n"
        "\"ORIGIN\" \"10 -20 30.5\"\n"
        "\"short\" \"10 20\"\n"
        "\"long\" \"1 2 3 4\"\n"
        "\"lead\" \" 50\"\n"
        "\"trail\" \"50 \"\n"
        "\"ratio\" \"12.5\"\n"
        "\"count\" \"12\"\n"
        "\"two\" \"two words\"\n"
        "\"padded\" \"  word  \"\n"
        "\"blank\" \" \"\n"
        "\"empty\" \"\"\n"
        "\"letter\" \"x\"\n"
        "\"pair\" \"xy\"\n"
        "no quotes on this line\n"
        "\"novalue\"\n"
        "}\n"
        "{\n"
        "\"classname\" \"light\"\n"
        "}\n";

    // Callers name T themselves, so a default such as -1 is converted to the type being read
    // instead of deciding it.
    template <typename T>
    T Read(const char* text, const char* key, T def)
    {
        EntParser parser(text);
        T out{};
        parser.GetValue(&out, key, def);
        return out;
    }
}

TEST(EntParser, StringValues)
{
    struct Case { const char* key; const char* expected; } cases[] = {
        {"model", "*3"},
        {"name", "default"},          // missing key
        {"groupID", "a"},             // "group" comes first and answers the longer key
        {"group", "a"},
        {"sky", "space"},             // case ignored
        {"two", "default"},           // two words do not convert
        {"padded", "word"},           // blanks around one word
        {"empty", ""},
        {"blank", ""},
        {"novalue", "default"},       // the key matches but holds no quoted value
        {"classname", "func_door"},   // only the current block is read
    };
    for (const Case& c : cases)
        EXPECT_STREQ(Read<String>(BLOCKS, c.key, "default"), c.expected) << c.key;
}

TEST(EntParser, NumberCharAndVectorValues)
{
    // A number may have blanks after it but not before it, while a String drops them on both
    // sides.
    EXPECT_FLOAT_EQ(Read<float>(BLOCKS, "trail", -1), 50.0f);
    EXPECT_FLOAT_EQ(Read<float>(BLOCKS, "lead", -1), -1.0f);     // leading blank
    EXPECT_FLOAT_EQ(Read<float>(BLOCKS, "ratio", -1), 12.5f);
    EXPECT_FLOAT_EQ(Read<float>(BLOCKS, "empty", -1), -1.0f);
    EXPECT_FLOAT_EQ(Read<float>(BLOCKS, "two", -1), -1.0f);
    EXPECT_EQ(Read<int>(BLOCKS, "count", -1), 12);
    EXPECT_EQ(Read<int>(BLOCKS, "ratio", -1), -1);               // "12.5" is no integer
    EXPECT_EQ(Read<int>(BLOCKS, "missing", 7), 7);
    // A char needs a value of exactly one character, taken as it stands: the blank that reads as
    // an empty String is a valid char.
    EXPECT_EQ(Read<char>(BLOCKS, "blank", '?'), ' ');
    EXPECT_EQ(Read<char>(BLOCKS, "letter", '?'), 'x');
    EXPECT_EQ(Read<char>(BLOCKS, "pair", '?'), '?');
    EXPECT_EQ(Read<char>(BLOCKS, "empty", '?'), '?');

    const D3DXVECTOR3 def(1, 2, 3);
    EXPECT_EQ(Read<D3DXVECTOR3>(BLOCKS, "origin", def), D3DXVECTOR3(10, -20, 30.5f));
    // Exactly three numbers are needed. Two or four give the whole default, with no component
    // taken from the text.
    EXPECT_EQ(Read<D3DXVECTOR3>(BLOCKS, "short", def), def);
    EXPECT_EQ(Read<D3DXVECTOR3>(BLOCKS, "long", def), def);
}

TEST(EntParser, WalksEveryBlock)
{
    EntParser parser(BLOCKS);
    std::vector<std::string> classes;
    do
    {
        String name;
        parser.GetValue(&name, "classname", String());
        classes.push_back(name.GetString());
    } while (parser.NextEntity());
    EXPECT_EQ(classes, (std::vector<std::string>{"func_door", "light"}));
    // Past the last block there is no current one: another step fails again, and a read gives the
    // default instead of the last block's value.
    EXPECT_FALSE(parser.NextEntity());
    String after;
    parser.GetValue(&after, "classname", String("none"));
    EXPECT_STREQ(after, "none");
}

TEST(EntParser, EmptyKeyAnswersEveryRequest)
{
    // A key in the text answers a request that begins with it, as "group" does for "groupID". The
    // empty key begins every request and stands first, so it wins over the "model" line.
    EXPECT_STREQ(Read<String>("{\n\"\" \"any\"\n\"model\" \"*1\"\n}\n", "model", "default"), "any");
}

TEST(EntParser, BrokenTextsGiveDefaults)
{
    // more is the result of NextEntity() after the first read. An opening brace alone makes a
    // block, so the last text has a second one that holds no value.
    struct Case { const char* text; const char* expected; bool more; } cases[] = {
        {"", "default", false},
        {"{", "default", false},
        {"{\n\"model\" \"*1\"", "*1", false},              // last line without a line feed
        {"{\n\"model\" \"*1", "default", false},           // value not closed at the end
        {"{\n\"model\"", "default", false},
        {"  {\n\"model\" \"*1\"\n}\n", "default", false},  // text not beginning with a block
        {"{\n\"model\" \"*1\"\n}\n{", "*1", true},
    };
    for (const Case& c : cases)
    {
        EntParser parser(c.text);
        String value;
        parser.GetValue(&value, "model", String("default"));
        EXPECT_STREQ(value, c.expected) << c.text;
        EXPECT_EQ(parser.NextEntity(), c.more) << c.text;
        // value may still hold "*1" from the first read, so this also shows that the default is
        // written over it.
        parser.GetValue(&value, "model", String("default"));
        EXPECT_STREQ(value, "default") << c.text;
    }
    // A null text is read like an empty one and gives the default.
    EntParser none(nullptr);
    int n = 0;
    none.GetValue(&n, "x", 5);
    EXPECT_EQ(n, 5);
}

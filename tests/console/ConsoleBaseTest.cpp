/*
 * Drives a console through its public calls and window messages and checks what it prints, keeps
 * and reports. Items bound to a Target show how a typed line is split, looked up without regard to
 * letter case, converted and run, and how errors come back as rows. Further tests cover the edit
 * line with its history and completion, word wrap, and reading text out of the scroll-back. The
 * size has to be set with Resize before printing or typing has any effect, which Fixture does;
 * messages about bad settings go to the error output that CaptureErr collects.
 */
#include "ConsoleCommand.h"
#include "ConsoleTestSupport.h"
#include "console/ConsoleBase.h"
#include "platform/win32_window.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Vandrel;
using ConsoleTest::CaptureErr;
using ConsoleTest::NewestRows;
using ConsoleTest::PrintedRows;
using Rows = std::vector<std::string>;

namespace
{
    // The object the console items act on. Its count starts at 7, so a 7 in an expected result
    // means the command only read it or left it alone.
    class Target
    {
    public:
        int GetCount() { return m_count; }
        void SetCount(int count) { m_count = count; }
        bool IsOn() { return m_on; }
        void SetOn(bool on) { m_on = on; }
        void Load(String name) { m_name = name; }
        void Poke() { ++m_pokes; }
        // The console can print this error's text because it is a std::exception; the int from
        // ThrowOther below is not one.
        void Fail() { throw std::runtime_error("member failed"); }
        void Take(int value) { m_count = value; }
        void ThrowOther() { throw 42; }
        // Prints first and fails afterwards, to show that output made before an error stays and
        // the error text follows it. Needs m_console set.
        void Chatter() { m_console->PrintLine("inside"); throw std::runtime_error("after"); }

        int m_count = 7;
        bool m_on = false;
        String m_name;
        int m_pokes = 0;
        ConsoleBase* m_console = nullptr;
    };

    // A console of 80 x 25 with the prompt "}" and a few items bound to a Target.
    struct Fixture
    {
        // Without items only the built-in cmdlist and varlist are registered, which suits tests of
        // plain printing and of exact lists.
        explicit Fixture(bool items = true)
        {
            console.Resize(80, 25);
            console.SetPrompt("}");
            target.m_console = &console;
            if (!items)
                return;
            console.AddVariable("count", CreateConsoleVar(&target, &Target::GetCount, &Target::SetCount));
            console.AddVariable("on", CreateConsoleVar(&target, &Target::IsOn, &Target::SetOn));
            console.AddVariable("ro", CreateConsoleVar(&target, &Target::GetCount, nullptr));
            console.AddFunction("poke", CreateConsoleFunc(&target, &Target::Poke));
            console.AddFunction("load", CreateConsoleFunc(&target, &Target::Load));
            console.AddFunction("fail", CreateConsoleFunc(&target, &Target::Fail));
            console.AddFunction("take", CreateConsoleFunc(&target, &Target::Take));
            console.AddFunction("chatter", CreateConsoleFunc(&target, &Target::Chatter));
        }

        void Type(const char* text)
        {
            // The cast to unsigned char keeps a byte such as 0xe9 from being sign-extended into a
            // much larger WPARAM.
            for (const char* p = text; *p; ++p)
                console.HandleMessage(WM_CHAR, static_cast<unsigned char>(*p), 0);
        }
        bool Key(WPARAM key) { return console.HandleMessage(WM_KEYDOWN, key, 0); }
        void Enter(const char* text)
        {
            Type(text);
            Key(VK_RETURN);
        }
        std::string Line() const { return console.GetEditLine(); }

        // Declaration order matters: the console is destroyed first, while the target its items
        // point to and the error capture still exist.
        CaptureErr err;
        Target target;
        ConsoleBase console;
    };

    TEST(ConsoleBase, ResizeClampsTheSize)
    {
        struct Case
        {
            unsigned width, height;
            unsigned expectWidth, expectHeight;
            const char* messages;
        };
        // The limits are 80 to 512 columns and 25 to 512 rows, each side clamped and reported by
        // itself. When both are too small, the width's message comes first.
        const Case cases[] = {
            {80, 25, 80, 25, ""},
            {79, 30, 80, 30, "79 is too small for console width. Clamped to 80\n"},
            {600, 512, 512, 512, "600 is too large for console width. Clamped to 512\n"},
            {100, 600, 100, 512, "600 is too large for console height. Clamped to 512\n"},
            {0, 24, 80, 25,
             "0 is too small for console width. Clamped to 80\n24 is too small for console height. Clamped to 25\n"},
        };
        for (const Case& c : cases)
        {
            CaptureErr err;
            ConsoleBase console;
            console.Resize(c.width, c.height);
            EXPECT_EQ(console.GetWidth(), c.expectWidth);
            EXPECT_EQ(console.GetHeight(), c.expectHeight);
            EXPECT_EQ(err.Text(), c.messages);
            const std::string rows = console.GetText(static_cast<int>(c.expectHeight) - 1, static_cast<int>(c.expectHeight));
            // Rows are joined by a newline with none after the last: 80 x 25 gives 81 * 25 - 1 =
            // 2024 characters, all blank.
            EXPECT_EQ(rows.size(), (c.expectWidth + 1) * c.expectHeight - 1);
            EXPECT_EQ(rows.find_first_not_of(" \n"), std::string::npos);
        }
    }

    TEST(ConsoleBase, ResizeToTheSameSizeKeepsTheText)
    {
        Fixture f(false);
        f.console.PrintLine("kept");
        f.console.Resize(80, 25);
        EXPECT_EQ(NewestRows(f.console, 1), Rows{"kept"});
        // One more column is a real change, and that empties the buffer.
        f.console.Resize(81, 25);
        EXPECT_EQ(NewestRows(f.console, 1), Rows{""});
    }

    TEST(ConsoleBase, PromptRules)
    {
        struct Case
        {
            const char* prompt;
            const char* line;
            const char* messages;
        };
        // Cutting to four characters comes before the removal of control characters:
        // "ab\x7f\x7f>>" is cut to "ab\x7f\x7f" and then loses both, so the >> doesn't move up.
        // Neighbouring control characters share one message: three \x01 give one, while the
        // separate tab and newline in "a\tb\n" give two.
        const Case cases[] = {
            {"}", "}", ""},
            {"", "", ""},
            {"abcd", "abcd", ""},
            {"abcde", "abcd", "Prompt must be <= 4 characters. Truncated to 'abcd'\n"},
            {"a\tb\n", "ab",
             "Illegal control character in prompt removed.\nIllegal control character in prompt removed.\n"},
            {"\x01\x01\x01", "", "Illegal control character in prompt removed.\n"},
            {"ab\x7f\x7f>>", "ab",
             "Prompt must be <= 4 characters. Truncated to 'ab\x7f\x7f'\nIllegal control character in prompt removed.\n"},
        };
        for (const Case& c : cases)
        {
            CaptureErr err;
            ConsoleBase console;
            console.Resize(80, 25);
            console.SetPrompt(c.prompt);
            EXPECT_STREQ(console.GetEditLine(), c.line) << c.prompt;
            EXPECT_EQ(err.Text(), c.messages) << c.prompt;
        }
    }

    TEST(ConsoleBase, TypedLinesAndTheirResults)
    {
        struct Case
        {
            const char* line;
            Rows printed;
            int count;
            const char* name;
        };
        // The argument is the whole rest of the line, so "two words" is one bad token, and "4x" is
        // refused rather than read as 4. Quotes around a value are taken off. A bool doesn't
        // accept "true", a function without parameters ignores the rest, and a tab is dropped
        // rather than separating, which makes "count\t5" the name "count5". Answers repeat the
        // name as typed, and blank lines do nothing.
        const Case cases[] = {
            {"count", {"'count' is '7'"}, 7, ""},
            {"COUNT   ", {"'COUNT' is '7'"}, 7, ""},
            {"count 42", {}, 42, ""},
            {"  Count   42 ", {}, 42, ""},
            {"count \"13\"", {}, 13, ""},
            {"count 4x", {"Bad token: 4x"}, 7, ""},
            {"count  ", {"'count' is '7'"}, 7, ""},
            {"on true", {"Bad token: true"}, 7, ""},
            {"ro 5", {"This property is read-only."}, 7, ""},
            {"ro", {"'ro' is '7'"}, 7, ""},
            {"poke extra words", {}, 7, ""},
            {"load base1", {}, 7, "base1"},
            {"load two words", {"Bad token: two words"}, 7, ""},
            {"load", {}, 7, ""},
            {"take", {"Bad token:"}, 7, ""},
            {"take 9", {}, 9, ""},
            {"fail", {"member failed"}, 7, ""},
            {"chatter", {"inside", "after"}, 7, ""},
            {"nosuch 1 2", {"Unknown command 'nosuch'"}, 7, ""},
            {"count\t5", {"Unknown command 'count5'"}, 7, ""},
            {"", {}, 7, ""},
            {"     ", {}, 7, ""},
        };
        for (const Case& c : cases)
        {
            Fixture f;
            f.console.ExecuteLine(c.line);
            EXPECT_EQ(PrintedRows(f.console), c.printed) << "'" << c.line << "'";
            EXPECT_EQ(f.target.m_count, c.count) << c.line;
            EXPECT_STREQ(f.target.m_name, c.name) << c.line;
        }
    }

    TEST(ConsoleBase, AnErrorOutsideTheStandardOnesPassesOut)
    {
        Fixture f;
        // An int is not a std::exception, so ExecuteLine doesn't turn it into a row. The poke
        // afterwards shows that the console still works after the throw.
        f.console.AddFunction("other", CreateConsoleFunc(&f.target, &Target::ThrowOther));
        EXPECT_THROW(f.console.ExecuteLine("other"), int);
        f.console.ExecuteLine("poke");
        EXPECT_EQ(f.target.m_pokes, 1);
    }

    TEST(ConsoleBase, RegistrationClashesInAnyLetterCase)
    {
        struct Case
        {
            bool asVariable;
            const char* name;
            const char* text;
        };
        // A name is unique across both kinds. A clash within the same kind shows at the insertion
        // ('result.second'), one with the other kind in a look-up before it, hence the two
        // expressions.
        const Case cases[] = {
            {true, "CMDLIST", "Function CMDLIST already registered.\nExpression 'm_funcs.find(name) == m_funcs.end()' failed in "},
            {false, "VarList", "Function VarList already registered.\nExpression 'result.second' failed in "},
            {true, "Count", "Variable Count already registered.\nExpression 'result.second' failed in "},
            {false, "COUNT", "Variable COUNT already registered.\nExpression 'm_vars.find(name) == m_vars.end()' failed in "},
            {false, "poke", "Function poke already registered.\nExpression 'result.second' failed in "},
            {true, "Poke", "Function Poke already registered.\nExpression 'm_funcs.find(name) == m_funcs.end()' failed in "},
        };
        for (const Case& c : cases)
        {
            Fixture f;
            f.target.m_count = 3;
            // The test keeps ownership, as a refused item isn't taken over. Should the
            // registration succeed, the console owns the item and the pointer has to let go of it,
            // or it would be deleted twice.
            std::unique_ptr<IConsoleVar> var(CreateConsoleVar(&f.target, &Target::GetCount, nullptr));
            std::unique_ptr<IConsoleFunc> func(CreateConsoleFunc(&f.target, &Target::Poke));
            try
            {
                if (c.asVariable)
                    f.console.AddVariable(c.name, var.get());
                else
                    f.console.AddFunction(c.name, func.get());
                ADD_FAILURE() << c.name << " was registered twice";
                (c.asVariable ? static_cast<void>(var.release()) : static_cast<void>(func.release()));
                continue;
            }
            catch (const Exception& e)
            {
                EXPECT_EQ(std::string(e.what()).rfind(c.text, 0), 0u) << e.what();
            }
            // Nothing was inserted: the earlier item still answers and the lists are unchanged.
            f.console.ExecuteLine("cmdlist");
            f.console.ExecuteLine("varlist");
            f.console.ExecuteLine("count");
            const Rows rows = PrintedRows(f.console);
            // Rows count from 0: seven function names, a rule and the total in row 8, then three
            // variables, a rule and the total in row 13, and the answer to count in row 14.
            EXPECT_EQ(rows[8], "7 functions");
            EXPECT_EQ(rows[13], "3 variables");
            EXPECT_EQ(rows[14], "'count' is '3'");
        }
    }

    TEST(ConsoleBase, RemovingHandsTheItemBack)
    {
        Fixture f;
        std::unique_ptr<IConsoleVar> var(CreateConsoleVar(&f.target, &Target::GetCount, &Target::SetCount));
        // Console and unique_ptr both hold the item until RemoveVariable hands it back undeleted.
        // The removal must come before the test ends, or both would delete it.
        f.console.AddVariable("extra", var.get());
        f.console.RemoveVariable("EXTRA");
        std::unique_ptr<IConsoleFunc> func(CreateConsoleFunc(&f.target, &Target::Poke));
        f.console.AddFunction("other", func.get());
        f.console.RemoveFunction("Other");
        // Removing an unknown name is quiet: no row for it appears below.
        f.console.RemoveFunction("never registered");
        f.console.ExecuteLine("extra");
        f.console.ExecuteLine("other");
        EXPECT_EQ(PrintedRows(f.console), (Rows{"Unknown command 'extra'", "Unknown command 'other'"}));
        // The name is free again, for either kind.
        f.console.AddFunction("extra", CreateConsoleFunc(&f.target, &Target::Poke));
        f.console.ExecuteLine("extra");
        EXPECT_EQ(f.target.m_pokes, 1);
    }

    TEST(ConsoleBase, CmdListAndVarList)
    {
        Fixture f(false);
        f.console.AddVariable("count", CreateConsoleVar(&f.target, &Target::GetCount, nullptr));
        f.console.AddVariable("On", CreateConsoleVar(&f.target, &Target::IsOn, nullptr));
        f.console.AddVariable("a_very_long_name", CreateConsoleVar(&f.target, &Target::GetCount, nullptr));
        f.console.AddFunction("Poke", CreateConsoleFunc(&f.target, &Target::Poke));
        f.console.ExecuteLine("cmdlist");
        f.console.ExecuteLine("VARLIST");
        // Names sort without regard to case, so Poke falls between the built-ins. A name is padded
        // to 12 columns and followed by a space: "count" gets 7 + 1 blanks, while the 16
        // characters of "a_very_long_name" run over and keep just the one. A bool prints as 0.
        EXPECT_EQ(PrintedRows(f.console), (Rows{
            "cmdlist", "Poke", "varlist", "-----------------", "3 functions",
            "a_very_long_name 7", "count" + std::string(8, ' ') + "7", "On" + std::string(11, ' ') + "0", "-----------------", "3 variables"}));
    }

    // Three variables and one function, some with the same beginnings; the built-in cmdlist and
    // varlist are candidates as well, six in all.
    struct CompletionFixture : Fixture
    {
        CompletionFixture() : Fixture(false)
        {
            console.AddVariable("alpha", CreateConsoleVar(&target, &Target::GetCount, nullptr));
            console.AddVariable("Alps", CreateConsoleVar(&target, &Target::GetCount, nullptr));
            console.AddVariable("beta", CreateConsoleVar(&target, &Target::GetCount, nullptr));
            console.AddFunction("apply", CreateConsoleFunc(&target, &Target::Poke));
        }

        Rows Tabs(int count)
        {
            Rows lines;
            for (int i = 0; i < count; ++i)
            {
                EXPECT_TRUE(Key(VK_TAB));
                lines.push_back(Line());
            }
            return lines;
        }
    };

    TEST(ConsoleBase, CompletionCyclesThroughVariablesThenFunctions)
    {
        CompletionFixture f;
        // An empty line matches all six names, variables first and then functions, each group
        // sorted without regard to case. The seventh Tab starts over at alpha.
        EXPECT_EQ(f.Tabs(8), (Rows{"}alpha", "}Alps", "}beta", "}apply", "}cmdlist", "}varlist", "}alpha", "}Alps"}));
    }

    TEST(ConsoleBase, CompletionWithOneAndSeveralCandidates)
    {
        struct Case
        {
            const char* typed;
            Rows lines;
        };
        // Typed text is replaced by the name in its registered spelling, so "CMD" becomes cmdlist.
        // Only the shorter length is compared: "alphabet" is longer than alpha but begins with it,
        // and so completes to it. With no match the line stays.
        const Case cases[] = {
            {"b", {"}beta", "}beta"}},
            {"CMD", {"}cmdlist", "}cmdlist"}},
            {"al", {"}alpha", "}Alps", "}alpha"}},
            {"A", {"}alpha", "}Alps", "}apply", "}alpha"}},
            {"alphabet", {"}alpha", "}alpha"}},
            {"zz", {"}zz", "}zz"}},
        };
        for (const Case& c : cases)
        {
            CompletionFixture f;
            f.Type(c.typed);
            EXPECT_EQ(f.Tabs(static_cast<int>(c.lines.size())), c.lines) << c.typed;
        }
    }

    TEST(ConsoleBase, EditingEndsTheCompletionCycle)
    {
        CompletionFixture f;
        f.Type("a");
        f.Tabs(1);
        f.Type("x");
        EXPECT_EQ(f.Line(), "}alphax");
        // The new prefix "alphax" is matched by "alpha" alone.
        EXPECT_EQ(f.Tabs(2), (Rows{"}alpha", "}alpha"}));
        // Registering or removing starts the cycle over from the typed text.
        f.Key(VK_BACK);
        f.Key(VK_BACK);
        f.Key(VK_BACK);
        f.Key(VK_BACK);
        EXPECT_EQ(f.Line(), "}a");
        f.Tabs(1);
        f.console.AddFunction("arc", CreateConsoleFunc(&f.target, &Target::Poke));
        std::unique_ptr<IConsoleVar> alto(CreateConsoleVar(&f.target, &Target::GetCount, nullptr));
        f.console.AddVariable("alto", alto.get());
        f.console.RemoveVariable("ALTO");
        // Going on with the old cycle would give Alps; alpha shows that it began again from the
        // typed "a".
        EXPECT_EQ(f.Tabs(1), Rows{"}alpha"});
    }

    TEST(ConsoleBase, EnterEchoesRunsAndKeepsHistoryOfTen)
    {
        Fixture f;
        f.Enter("count");
        EXPECT_EQ(NewestRows(f.console, 2), (Rows{"}count", "'count' is '7'"}));
        EXPECT_EQ(f.Line(), "}");

        // With count, eleven lines are entered and ten are kept, so count is gone and l2 is the
        // oldest.
        for (int i = 2; i <= 11; ++i)
            f.Enter(std::string("l").append(std::to_string(i)).c_str());
        Rows ups;
        for (int i = 0; i < 12; ++i)
        {
            f.Key(VK_UP);
            ups.push_back(f.Line());
        }
        EXPECT_EQ(ups, (Rows{"}l11", "}l10", "}l9", "}l8", "}l7", "}l6", "}l5", "}l4", "}l3", "}l2", "}l2", "}l2"}));
        Rows downs;
        for (int i = 0; i < 11; ++i)
        {
            f.Key(VK_DOWN);
            downs.push_back(f.Line());
        }
        // From l2, nine steps down lead to l11, the newest; Down stays there and doesn't go on to
        // an empty line.
        EXPECT_EQ(downs, (Rows{"}l3", "}l4", "}l5", "}l6", "}l7", "}l8", "}l9", "}l10", "}l11", "}l11", "}l11"}));

        // A recalled line can be edited and entered; an empty line enters the history too.
        f.Key(VK_BACK);
        f.Type("2");
        f.Key(VK_RETURN);
        // This Enter sends an empty line, which echoes as a bare prompt and becomes the newest
        // history entry, so the first Up below shows "}".
        f.Key(VK_RETURN);
        EXPECT_EQ(NewestRows(f.console, 3), (Rows{"}l12", "Unknown command 'l12'", "}"}));
        f.Key(VK_UP);
        EXPECT_EQ(f.Line(), "}");
        f.Key(VK_UP);
        EXPECT_EQ(f.Line(), "}l12");
    }

    TEST(ConsoleBase, HistoryKeysWithNoHistoryChangeNothing)
    {
        Fixture f;
        f.Type("abc");
        // The key is reported as handled although there is nothing to recall, and the half-typed
        // line survives.
        EXPECT_TRUE(f.Key(VK_UP));
        EXPECT_EQ(f.Line(), "}abc");
        EXPECT_TRUE(f.Key(VK_DOWN));
        EXPECT_EQ(f.Line(), "}abc");
    }

    TEST(ConsoleBase, LineEditing)
    {
        Fixture f;
        EXPECT_TRUE(f.Key(VK_BACK));
        EXPECT_EQ(f.Line(), "}");
        // False means the message was left unhandled: Tab and 0x7f as characters, Escape, and the
        // release of Enter.
        EXPECT_FALSE(f.console.HandleMessage(WM_CHAR, '\t', 0));
        EXPECT_FALSE(f.console.HandleMessage(WM_CHAR, 0x7f, 0));
        EXPECT_FALSE(f.console.HandleMessage(WM_KEYDOWN, VK_ESCAPE, 0));
        EXPECT_FALSE(f.console.HandleMessage(WM_KEYUP, VK_RETURN, 0));
        // Only the low byte counts: 0x141 becomes 0x41, 'A'.
        EXPECT_TRUE(f.console.HandleMessage(WM_CHAR, 0x141, 0));
        EXPECT_EQ(f.Line(), "}A");
        f.Type("\xe9\xff");
        EXPECT_EQ(f.Line(), "}A\xe9\xff");
        f.Key(VK_BACK);
        EXPECT_EQ(f.Line(), "}A\xe9");

        f.Type(std::string(200, 'x').c_str());
        // The prompt counts toward the 80 columns: "}", "A", \xe9 and 77 of the 200 x fill the
        // line, and the rest is dropped.
        EXPECT_EQ(f.Line().size(), 80u);
        f.Key(VK_RETURN);
        const std::string typed = "A\xe9" + std::string(77, 'x');
        // The echo fills a whole row. In the message the 79 typed characters and two quotes make
        // 81, too long for a row, so the quoted word starts a new row and its closing quote goes
        // alone to the next.
        EXPECT_EQ(NewestRows(f.console, 4), (Rows{"}" + typed, "Unknown command", "'" + typed, "'"}));
    }

    // The text goes to a single Print; rows are those complete afterwards, and pending is the row
    // still open for more text.
    struct WrapCase
    {
        std::string text;
        Rows rows;
        std::string pending;
    };

    TEST(ConsoleBase, WordWrap)
    {
        const std::string x75(75, 'x'), a100(100, 'a'), c100(100, 'c');
        // A row holds 80 characters: 75 x, a space and 4 y fit, while a fifth y moves the word
        // down. Only one space is swallowed at the break, so the second of two leads the next row.
        // Words over 80 start on a new row and are cut there. A control character after a letter
        // disappears, while one right after a space becomes a space itself, which gives "a   b"
        // its three blanks.
        const WrapCase cases[] = {
            {"hello", {}, "hello"},
            {"hello\n", {"hello"}, ""},
            {"a\n\nb\n", {"a", "", "b"}, ""},
            {a100 + "\n", {std::string(80, 'a'), std::string(20, 'a')}, ""},
            {x75 + " " + std::string(10, 'y') + "\n", {x75, std::string(10, 'y')}, ""},
            {x75 + " " + std::string(10, 'y'), {x75}, std::string(10, 'y')},
            {x75 + " yyyy", {}, x75 + " yyyy"},
            {x75 + " yyyyy", {x75}, "yyyyy"},
            {"ab " + c100 + "\n", {"ab", std::string(80, 'c'), std::string(20, 'c')}, ""},
            {"ab " + c100, {"ab", std::string(80, 'c')}, std::string(20, 'c')},
            {std::string(80, 'x') + " next\n", {std::string(80, 'x'), "next"}, ""},
            {std::string(80, 'x') + "  next\n", {std::string(80, 'x'), " next"}, ""},
            {"one \ttwo\r three\x01" "four\n", {"one  two threefour"}, ""},
            {"a \r b\r\n", {"a   b"}, ""},
            {"caf\xe9 \x80\xff\n", {"caf\xe9 \x80\xff"}, ""},
        };
        for (const WrapCase& c : cases)
        {
            Fixture f(false);
            f.console.Print(c.text.c_str());
            EXPECT_EQ(PrintedRows(f.console), c.rows) << c.text;
            // The pending row shows once it is ended.
            f.console.PrintLine("");
            // With nothing pending, the empty PrintLine adds a blank row, so the check holds for
            // those cases too.
            EXPECT_EQ(NewestRows(f.console, 1), Rows{c.pending}) << c.text;
        }
    }

    TEST(ConsoleBase, OldRowsScrollOut)
    {
        Fixture f(false);
        for (int i = 1; i <= 30; ++i)
            f.console.PrintLine(std::string("line ").append(std::to_string(i)).c_str());
        const Rows rows = NewestRows(f.console, 25);
        ASSERT_EQ(rows.size(), 25u);
        // Thirty lines into 25 rows push out the first five.
        EXPECT_EQ(rows.front(), "line 6");
        EXPECT_EQ(rows.back(), "line 30");
    }

    TEST(ConsoleBase, GetTextHandsOutWholeRowsInsideTheBuffer)
    {
        Fixture f(false);
        for (int i = 1; i <= 25; ++i)
            f.console.PrintLine(std::to_string(i).c_str());
        const std::string row3 = "3" + std::string(79, ' ');
        const std::string row4 = "4" + std::string(79, ' ');
        // The first argument is the lowest row wanted, counted from 0 at the oldest, and the
        // second how many rows to take, ending there: (3, 2) covers indexes 2 and 3, the lines "3"
        // and "4".
        EXPECT_EQ(std::string(f.console.GetText(3, 2)), row3 + "\n" + row4);
        EXPECT_EQ(std::string(f.console.GetText(0, 1)), "1" + std::string(79, ' '));
        // Requests outside the scroll-back are held to it.
        struct Case
        {
            int y, count;
            size_t rows;
            const char* first;
        };
        // The row is held to 0..24 first: 1000 becomes 24, so two rows begin at "24", and -5
        // becomes 0, where only one row is left to give. A count of zero or less gives empty text.
        const Case cases[] = {{24, 25, 25, "1"}, {24, 30, 25, "1"}, {1000, 2, 2, "24"}, {-5, 3, 1, "1"}, {5, 0, 0, ""}, {5, -3, 0, ""}};
        for (const Case& c : cases)
        {
            const std::string text = f.console.GetText(c.y, c.count);
            EXPECT_EQ(text.size(), c.rows ? c.rows * 81 - 1 : 0) << c.y << " " << c.count;
            EXPECT_EQ(ConsoleTest::TrimRight(text.substr(0, text.find('\n'))), c.first) << c.y << " " << c.count;
        }
        // Printing goes on correctly after the view moved.
        f.console.GetText(10, 3);
        f.console.PrintLine("26");
        EXPECT_EQ(NewestRows(f.console, 2), (Rows{"25", "26"}));
    }

    TEST(ConsoleBase, NothingIsPrintedBeforeTheSizeIsSet)
    {
        CaptureErr err;
        ConsoleBase console;
        // Without a size, prints are dropped and not kept for later: after Resize no row shows up.
        // Typing is reported as handled but leaves the edit line empty.
        console.Print("early\n");
        console.PrintLine("early");
        EXPECT_STREQ(console.GetText(0, 1), "");
        console.ExecuteLine("cmdlist");
        EXPECT_TRUE(console.HandleMessage(WM_CHAR, 'a', 0));
        EXPECT_STREQ(console.GetEditLine(), "");
        console.Resize(80, 25);
        EXPECT_EQ(PrintedRows(console), Rows{});
    }
}

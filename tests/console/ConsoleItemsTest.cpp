/*
 * Checks how console text becomes an action on a bound object. NextToken cuts a token out of the
 * raw text, FromString and ToString convert between text and values, and the items built by
 * CreateConsoleVar and CreateConsoleFunc pass the value to a member of the object. Set and Execute
 * return an empty string on success and the error message otherwise, so the tests compare that
 * result with the state of the object. The small classes in the middle are such objects, with
 * counters that show whether a member was really called.
 */
#include "ConsoleCommand.h"
#include "ConsoleTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>

using namespace Vandrel;
using ConsoleTest::CaptureErr;

namespace
{
    // A row holds the input of one NextToken call and what it must leave behind. In next, -1 means
    // that no token was found and the text is used up.
    struct NextTokenCase
    {
        const char* args;
        int pos;
        bool untilQuote;
        const char* token;
        int next;
    };

    TEST(ConsoleNextToken, ExtractsTokenAndAdvances)
    {
        // The new position is one past the character that ended the token: "abc" ends at index 3,
        // so the next call starts at 4. At the end of the text this lies beyond the terminator:
        // "def" ends at 7 and gives 8. A start there has to be accepted too, as the row with "abc"
        // and 4 shows. Only blanks are skipped in front, so a tab stays in the token. An empty
        // pair of quotes is passed over, and with untilQuote set blanks no longer end a token.
        const NextTokenCase cases[] = {
            NextTokenCase{"abc def", 0, false, "abc", 4},
            NextTokenCase{"abc def", 4, false, "def", 8},
            NextTokenCase{"   abc", 0, false, "abc", 7},
            NextTokenCase{"\tabc def", 0, false, "\tabc", 5},
            NextTokenCase{"abc def", 0, true, "abc def", 8},
            NextTokenCase{"  abc def  ", 0, true, "abc def  ", 12},
            NextTokenCase{"\"two words\" x", 0, false, "two words", 11},
            NextTokenCase{"\"unclosed to the end", 0, false, "unclosed to the end", 21},
            NextTokenCase{"say\"quoted\"", 0, false, "say", 4},
            NextTokenCase{"\"\"after", 0, false, "after", 8},
            NextTokenCase{"", 0, true, "", -1},
            NextTokenCase{"   ", 0, false, "", -1},
            NextTokenCase{"abc", 3, false, "", -1},
            NextTokenCase{"abc", 4, false, "", -1},
            NextTokenCase{"\"\"", 0, true, "", -1}};
        for (const NextTokenCase& c : cases)
        {
            // NextToken moves pos, so it works on a copy and the failure messages can still print
            // the start position.
            int pos = c.pos;
            // Wrapping the result in std::string compares characters, since EXPECT_EQ on two plain
            // char pointers would compare addresses.
            EXPECT_EQ(std::string(NextToken(c.args, pos, c.untilQuote)), c.token) << c.args << " from " << c.pos;
            EXPECT_EQ(pos, c.next) << c.args << " from " << c.pos;
        }
    }

    TEST(ConsoleNextToken, UsedUpTextRaisesOnTheSecondCall)
    {
        CaptureErr err;
        int pos = 0;
        EXPECT_EQ(std::string(NextToken("one", pos, false)), "one");
        // The first call left pos at 4, past the terminator. This one finds nothing and reports it
        // quietly with an empty token and -1; only a further call that starts from -1 raises the
        // error.
        EXPECT_EQ(std::string(NextToken("one", pos, false)), "");
        EXPECT_EQ(pos, -1);
        try
        {
            NextToken("one", pos, false);
            FAIL() << "no error";
        }
        catch (const LogicError& e)
        {
            EXPECT_STREQ(e.what(), "Not enough arguments.");
        }
        EXPECT_EQ(err.Text(), "Not enough arguments.\n");
    }

    // Runs a token through both conversions and turns a LogicError into text, so good and bad
    // tokens fit in one table. Another exception type is not caught and fails the test.
    template <typename T>
    std::string ConvertOrError(const char* token)
    {
        try
        {
            return std::string(ToString<T>(FromString<T>(token)));
        }
        catch (const LogicError& e)
        {
            return std::string("error: ") + e.what();
        }
    }

    TEST(ConsoleConversion, FromTextAndBack)
    {
        CaptureErr err;
        struct Case
        {
            std::string (*convert)(const char*);
            const char* token;
            const char* result;
        };
        // Whitespace after a number is accepted, but whitespace before it is an error, and the
        // message repeats the token unchanged: " 1024" gives two spaces after the colon. String
        // drops blanks on both sides and accepts an empty token, which the numeric type refuses.
        // Float takes neither a suffix nor nan or inf.
        const Case cases[] = {
            {ConvertOrError<unsigned>, "1024", "1024"},
            {ConvertOrError<unsigned>, "1024 ", "1024"},
            {ConvertOrError<unsigned>, "1024\t \r\n", "1024"},
            {ConvertOrError<unsigned>, " 1024", "error: Bad token:  1024"},
            {ConvertOrError<unsigned>, "1024x", "error: Bad token: 1024x"},
            {ConvertOrError<unsigned>, "10 24", "error: Bad token: 10 24"},
            {ConvertOrError<unsigned>, "", "error: Bad token: "},
            {ConvertOrError<int>, "-12", "-12"},
            {ConvertOrError<unsigned long>, "4294967295", "4294967295"},
            {ConvertOrError<bool>, "1", "1"},
            {ConvertOrError<bool>, "0 ", "0"},
            {ConvertOrError<bool>, "2", "error: Bad token: 2"},
            {ConvertOrError<bool>, "true", "error: Bad token: true"},
            {ConvertOrError<float>, "0.5", "0.5"},
            {ConvertOrError<float>, "0.3 ", "0.3"},
            {ConvertOrError<float>, "2", "2"},
            {ConvertOrError<float>, "1e-5", "1e-05"},
            {ConvertOrError<float>, "0.5f", "error: Bad token: 0.5f"},
            {ConvertOrError<float>, "nan", "error: Bad token: nan"},
            {ConvertOrError<float>, "inf", "error: Bad token: inf"},
            {ConvertOrError<String>, "base1", "base1"},
            {ConvertOrError<String>, "  base1  ", "base1"},
            {ConvertOrError<String>, "", ""},
            {ConvertOrError<String>, "two words", "error: Bad token: two words"},
        };
        for (const Case& c : cases)
            EXPECT_EQ(c.convert(c.token), c.result) << "token '" << c.token << "'";
    }

    TEST(ConsoleConversion, FloatTextReadsBackToTheSameValue)
    {
        // Six significant digits are not enough for some of these: 123456.789f would become 123457
        // and read back as another number.
        const float values[] = {0.1f, 0.3f, 1.0f / 3.0f, 123456.789f, 1e-20f, 3.4e38f, -2.5f, 0.0f};
        for (float value : values)
        {
            const String text = ToString(value);
            EXPECT_EQ(FromString<float>(text), value) << text.GetString();
        }
        // Nine digits would always survive the round trip but print 0.300000012 here, so the text
        // must also be no longer than needed.
        EXPECT_STREQ(ToString(0.3f), "0.3");
        EXPECT_STREQ(ToString(true), "1");
        EXPECT_STREQ(ToString(false), "0");
    }

    // An object whose members the items bind.
    class Target
    {
    public:
        int GetCount() { return m_count; }
        // Counting the calls shows that a rejected text never reached the setter, which the value
        // alone can't prove when it stays the same.
        void SetCount(int count) { m_count = count; ++m_sets; }
        bool IsOn() const { return m_on; }
        void SetOn(bool on) { m_on = on; ++m_sets; }
        String GetName() { return m_name; }
        void Load(String name) { m_name = name; ++m_calls; }
        void Poke() { ++m_calls; }
        // Throws a standard exception, while FailWith throws the program's own Exception; the two
        // differ in what reaches the error stream.
        void Fail() { throw std::runtime_error("member failed"); }
        void FailWith(int) { throw Exception("member raised"); }

        int m_count = 7;
        bool m_on = false;
        String m_name;
        int m_calls = 0;
        int m_sets = 0;
    };

    // A value type whose text form always fails.
    struct Unprintable
    {
        // Setting failbit makes the stream report a failed write, which the conversion to text
        // must notice.
        friend std::ostream& operator<<(std::ostream& os, const Unprintable&)
        {
            os.setstate(std::ios::failbit);
            return os;
        }
        friend std::istream& operator>>(std::istream& is, Unprintable&) { return is; }
    };
    struct Opaque
    {
        Unprintable Get() { return Unprintable(); }
    };

    // Bound to a class with two bases: the member pointers must reach the right sub-object.
    struct FirstBase
    {
        virtual ~FirstBase() = default;
        // Follows the vtable pointer just as m_fraction does in SecondBase, so a write through an
        // unadjusted object pointer would land here.
        int m_padding = 0;
    };
    struct SecondBase
    {
        virtual ~SecondBase() = default;
        float m_fraction = 0.25f;
        float GetFraction() { return m_fraction; }
        void SetFraction(float f) { m_fraction = f; }
    };
    struct Derived : FirstBase, SecondBase
    {
        float GetDouble() { return m_fraction * 2; }
        void SetHalf(float f) { m_fraction = f / 2; }
    };

    TEST(ConsoleItems, VariableSetAndGet)
    {
        CaptureErr err;
        Target target;
        // The item works on target through the pointer, so target is declared first and outlives
        // it. The unique_ptr owns the item.
        std::unique_ptr<IConsoleVar> var(CreateConsoleVar(&target, &Target::GetCount, &Target::SetCount));
        EXPECT_STREQ(var->Get(), "7");
        EXPECT_STREQ(var->Set("42 "), "");
        EXPECT_EQ(target.m_count, 42);
        // Quotes around the value are removed before the conversion.
        EXPECT_STREQ(var->Set("\"13\""), "");
        EXPECT_EQ(target.m_count, 13);
        EXPECT_STREQ(var->Set("13x"), "Bad token: 13x");
        // An empty text is passed to the conversion as an empty token, so the message is not the
        // one about missing arguments.
        EXPECT_STREQ(var->Set(""), "Bad token: ");
        EXPECT_EQ(target.m_count, 13);
        // Four calls of Set, but only "42 " and "\"13\"" were converted and reached the setter.
        EXPECT_EQ(target.m_sets, 2);
        EXPECT_EQ(err.Text(), "Bad token: 13x\nBad token: \n");
    }

    TEST(ConsoleItems, BoolVariableTakesOnlyOneAndZero)
    {
        CaptureErr err;
        Target target;
        std::unique_ptr<IConsoleVar> var(CreateConsoleVar(&target, &Target::IsOn, &Target::SetOn));
        EXPECT_STREQ(var->Set("1"), "");
        EXPECT_STREQ(var->Get(), "1");
        EXPECT_STREQ(var->Set("true"), "Bad token: true");
        EXPECT_STREQ(var->Get(), "1");
        EXPECT_STREQ(var->Set("0"), "");
        EXPECT_STREQ(var->Get(), "0");
    }

    TEST(ConsoleItems, ReadOnlyVariableRefusesWithoutLookingAtTheText)
    {
        Target target;
        std::unique_ptr<IConsoleVar> var(CreateConsoleVar(&target, &Target::GetCount, nullptr));
        EXPECT_STREQ(var->Set("5"), "This property is read-only.");
        // If the text were converted first, this would return "Bad token: not a number" instead.
        EXPECT_STREQ(var->Set("not a number"), "This property is read-only.");
        EXPECT_EQ(target.m_count, 7);
        EXPECT_STREQ(var->Get(), "7");
    }

    TEST(ConsoleItems, GetterWithoutTextFormGivesTheConversionError)
    {
        CaptureErr err;
        Opaque opaque;
        std::unique_ptr<IConsoleVar> var(CreateConsoleVar(&opaque, &Opaque::Get, nullptr));
        // Get has no separate way to signal failure: the error message takes the place of the
        // value.
        EXPECT_STREQ(var->Get(), "Cannot convert value to string.");
        EXPECT_EQ(err.Text(), "Cannot convert value to string.\n");
    }

    TEST(ConsoleItems, FunctionWithoutArgumentIgnoresTheText)
    {
        Target target;
        std::unique_ptr<IConsoleFunc> func(CreateConsoleFunc(&target, &Target::Poke));
        EXPECT_STREQ(func->Execute(""), "");
        EXPECT_STREQ(func->Execute("any words at all"), "");
        EXPECT_EQ(target.m_calls, 2);
    }

    TEST(ConsoleItems, FunctionWithStringArgument)
    {
        CaptureErr err;
        Target target;
        std::unique_ptr<IConsoleFunc> func(CreateConsoleFunc(&target, &Target::Load));
        struct Case
        {
            const char* args;
            const char* result;
            const char* name;
            int calls;
        };
        // The rows share one target, so their order matters and calls is a running total. The
        // empty text still calls Load and clears the name, making 4 calls. The last two rows fail
        // in the conversion, so the count stays at 4 and the name stays empty.
        const Case cases[] = {
            {"base1", "", "base1", 1},
            {"  base2  ", "", "base2", 2},
            {"\"base3\"", "", "base3", 3},
            {"", "", "", 4},
            {"two words", "Bad token: two words", "", 4},
            {"\"two words", "Bad token: two words", "", 4},
        };
        for (const Case& c : cases)
        {
            EXPECT_STREQ(func->Execute(c.args), c.result) << c.args;
            EXPECT_STREQ(target.m_name, c.name) << c.args;
            EXPECT_EQ(target.m_calls, c.calls) << c.args;
        }
    }

    TEST(ConsoleItems, ErrorsOfTheMemberBecomeTheResult)
    {
        CaptureErr err;
        Target target;
        std::unique_ptr<IConsoleFunc> fail(CreateConsoleFunc(&target, &Target::Fail));
        std::unique_ptr<IConsoleFunc> failWith(CreateConsoleFunc(&target, &Target::FailWith));
        EXPECT_STREQ(fail->Execute(""), "member failed");
        // A second call gives the same message, so a failure leaves the item usable.
        EXPECT_STREQ(fail->Execute(""), "member failed");
        EXPECT_STREQ(failWith->Execute("3"), "member raised");
        EXPECT_STREQ(failWith->Execute("x"), "Bad token: x");
        // Only the errors of the console's own exception types are written to the error stream;
        // "member failed" came from std::runtime_error and appears just as a result.
        EXPECT_EQ(err.Text(), "member raised\nBad token: x\n");
    }

    TEST(ConsoleItems, MembersOfAClassWithSeveralBases)
    {
        Derived object;
        // The object is a Derived but the members belong to SecondBase, so the pointer has to be
        // converted to that base before the call.
        std::unique_ptr<IConsoleVar> inherited(
            CreateConsoleVar(&object, &SecondBase::GetFraction, &SecondBase::SetFraction));
        std::unique_ptr<IConsoleVar> own(CreateConsoleVar(&object, &Derived::GetDouble, &Derived::SetHalf));
        EXPECT_STREQ(inherited->Get(), "0.25");
        EXPECT_STREQ(own->Set("3"), "");
        // SetHalf stores 3 / 2 = 1.5, which the inherited getter reads as it is and GetDouble
        // turns back into 3.
        EXPECT_EQ(object.m_fraction, 1.5f);
        EXPECT_STREQ(inherited->Get(), "1.5");
        EXPECT_STREQ(own->Get(), "3");
        EXPECT_EQ(object.m_padding, 0);
    }
}

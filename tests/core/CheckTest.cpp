/*
 * Makes checks fail on purpose and compares the text of the exception, or just the fact that one
 * was thrown, with what is expected. The failing check sits in a lambda, which TextOf runs to turn
 * the exception into a string. Constructing an exception also echoes its text to std::cerr, so a
 * CerrCapture is set up before anything is made to fail.
 */
#include "core/Check.h"
#include "core/Exceptions.h"
#include "platform/win32_error.h"

#include "StreamCapture.h"

#include <gtest/gtest.h>

#include <iostream>
#include <functional>
#include <sstream>

using TestSupport::CerrCapture;

namespace
{
    // Returns a marker text when nothing is thrown, so a check that passes by mistake shows up as
    // a failed comparison.
    template <typename F>
    std::string TextOf(F&& f)
    {
        try
        {
            f();
        }
        catch (const std::exception& e)
        {
            return e.what();
        }
        return "<nothing thrown>";
    }
}

#define SITE_LINE(n) (std::string(__FILE__) + "(" + std::to_string(n) + ")")

TEST(Check, ExpressionTextHasEmptyFirstLineWithoutDetails)
{
    CerrCapture capture;
    const bool ok = false;
    // __LINE__ + 1 names the line below, so the check has to stay directly under this one.
    const int line = __LINE__ + 1;
    const std::string text = TextOf([&] { VCHECK(ok); });
    EXPECT_EQ(text, "\nExpression 'ok' failed in " + SITE_LINE(line));
}

TEST(Check, StreamedPiecesJoinWithoutSeparator)
{
    CerrCapture capture;
    const int line = __LINE__ + 1;
    const std::string text = TextOf([&] { VCHECK(1 == 2) << "first" << String(" second") << 3; });
    EXPECT_EQ(text, "first second3\nExpression '1 == 2' failed in " + SITE_LINE(line));
}

struct CountedPiece
{
    // Points at the test's own counter, so copies of the piece still count in the same place.
    int* count;
};

std::ostream& operator<<(std::ostream& os, const CountedPiece& piece)
{
    ++*piece.count;
    return os << "piece";
}

TEST(Check, PassingChecksReturnTheValueAndFormatNothing)
{
    int formatted = 0;
    // The operands are streamed only on failure: the counter stays 0 here and becomes 1 with the
    // failing check below.
    VCHECK(true) << CountedPiece{&formatted};
    EXPECT_EQ(formatted, 0);
    int value = 7;
    EXPECT_EQ(VCHECKED(&value), &value);
    EXPECT_EQ(VCHECKED(5), 5);

    CerrCapture capture;
    EXPECT_THROW({ VCHECK(false) << CountedPiece{&formatted}; }, Vandrel::Exception);
    EXPECT_EQ(formatted, 1);
}

TEST(Check, FailureTestsByKind)
{
    struct Case
    {
        const char* name;
        std::function<void()> run;
        bool throws;
    };
    CerrCapture capture;
    void* none = nullptr;
    // What counts as failure depends on the kind: VCHECKED rejects 0, VCHECK_UNZIP accepts it, and
    // VCHECKED_DX rejects negative results only, so S_FALSE, which is 1, passes.
    const Case cases[] = {
        {"null pointer", [&] { VCHECKED(none); }, true},
        {"zero integer", [] { VCHECKED(0); }, true},
        {"negative result", [] { VCHECKED_DX(static_cast<HRESULT>(E_FAIL)); }, true},
        {"positive result", [] { VCHECKED_DX(S_FALSE); }, false},
        {"unzip zero", [] { VCHECK_UNZIP(0); }, false},
        {"unzip error", [] { VCHECK_UNZIP(-103); }, true},
    };
    for (const Case& c : cases)
    {
        bool threw = false;
        try
        {
            c.run();
        }
        catch (const Vandrel::Exception&)
        {
            threw = true;
        }
        EXPECT_EQ(threw, c.throws) << c.name;
    }
}

TEST(Check, LibraryKindsAppendTheirTexts)
{
    CerrCapture capture;
    SetLastError(ERROR_FILE_NOT_FOUND);
    EXPECT_NE(TextOf([] { VCHECK_WIN32(false) << "name"; }).find("name\nExpression 'false' failed in "), std::string::npos);
    // Set again directly before the check, because the system text comes from the last error and
    // the calls above may have changed it.
    SetLastError(ERROR_FILE_NOT_FOUND);
    const std::string win = TextOf([] { VCHECK_WIN32(false); });
    // The system text itself ends in "\r\n". Searching backwards from size - 3 skips that ending
    // and finds the newline in front of the message.
    EXPECT_EQ(win.substr(win.rfind('\n', win.size() - 3) + 1), "The system cannot find the file specified.\r\n");

    const std::string dx = TextOf([] { VCHECK_DX(E_OUTOFMEMORY); });
    // 26 is the length of the expected opening, counting its leading newline.
    EXPECT_EQ(dx.substr(0, 26), "\nDirectX method failed in ");
    EXPECT_EQ(dx.substr(dx.rfind('\n') + 1), "E_OUTOFMEMORY : Ran out of memory");

    const std::string zip = TextOf([] { VCHECK_UNZIP(-105); });
    EXPECT_EQ(zip.substr(0, 26), "\nUnzip function failed in ");
    EXPECT_EQ(zip.substr(zip.rfind('\n') + 1), "CRC error.");
}

TEST(Check, UnknownSystemCodeLeavesTheTextEmpty)
{
    CerrCapture capture;
    const Vandrel::Win32Exception e("msg", 0xDEADu);
    EXPECT_STREQ(e.what(), "msg\n");
}

#pragma GCC diagnostic ignored "-Wcatch-value"
// Catching by value copies the exception, and the copy must not echo the text a second time.
TEST(Exception, EchoesOnceWhenThrownAndCaughtByValue)
{
    CerrCapture capture;
    try
    {
        throw Vandrel::Exception("boom");
    }
    catch (Vandrel::Exception e)
    {
        EXPECT_STREQ(e.what(), "boom");
    }
    EXPECT_EQ(capture.Text(), "boom\n");
}

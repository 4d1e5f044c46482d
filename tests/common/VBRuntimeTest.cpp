/*
 * Checks VBRuntime's Visual Basic-style string, conversion, date-format and file-size functions.
 * Positions count from 1, and bad arguments, overflow and unreadable text raise VB error numbers,
 * which ErrorOf returns from the call it runs. Numbers round half to even; Val reads text
 * leniently, while CInt takes whole numbers only. Date formats follow the machine's short date
 * setting, which one test changes and restores, and FileLen sizes files on a TestMachine.
 */
#include "common/VBRuntime.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "os/types/RuntimeError.h"
#include "os/processes/Threads.h"
#include "tests/support/RaisedError.h"
#include "tests/support/TestMachine.h"

namespace {

using namespace VBRuntime;
using vantrell::test::ErrorOf;
using vantrell::test::TestMachine;

TEST(VBRuntimeTest, TrimsBlanksOnlyAndCutsByPosition) {
    const struct {
        const char* text;
        const char* trim;
        const char* ltrim;
        const char* rtrim;
    } cases[] = {
        {"  a b  ", "a b", "a b  ", "  a b"},
        {"\ta\t", "\ta\t", "\ta\t", "\ta\t"},
        {"   ", "", "", ""},
        {"", "", "", ""},
        {"x", "x", "x", "x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Trim and its two halves remove spaces only: tabs stay, and all-blank or empty text gives
        // "".
        EXPECT_EQ(Trim(c.text), c.trim);
        EXPECT_EQ(LTrim(c.text), c.ltrim);
        EXPECT_EQ(RTrim(c.text), c.rtrim);
    }
    // Case changes touch ASCII letters only; the bytes 0xE9 and 0xC9 stay as they are.
    EXPECT_EQ(UCase("abc\xE9 Z"), "ABC\xE9 Z");
    EXPECT_EQ(LCase("ABC\xC9 z"), "abc\xC9 z");
    // A length past the end clamps to the whole string.
    EXPECT_EQ(Left("abc", 2), "ab");
    EXPECT_EQ(Left("abc", 9), "abc");
    EXPECT_EQ(Right("abc", 2), "bc");
    EXPECT_EQ(Right("abc", 9), "abc");
    // Mid counts from 1, so start 2 with length 3 on "abcdef" gives "bcd". Without a length it
    // runs to the end, and a start past the end gives "".
    EXPECT_EQ(Mid("abcdef", 2, 3), "bcd");
    EXPECT_EQ(Mid("abcdef", 4), "def");
    EXPECT_EQ(Mid("abc", 7), "");
    // A negative length or a start of 0 raises invalid procedure call.
    EXPECT_EQ(ErrorOf([] { Left("abc", -1); }), win::vbErrInvalidProcedureCall);
    EXPECT_EQ(ErrorOf([] { Mid("abc", 0); }), win::vbErrInvalidProcedureCall);
}

TEST(VBRuntimeTest, InStrCountsFromOneAndFindsEmptyAtStart) {
    const struct {
        long start;
        const char* string1;
        const char* string2;
        VbCompareMethod compare;
        long expected;
    } cases[] = {
        {1, "abcabc", "bc", vbBinaryCompare, 2},
        {3, "abcabc", "bc", vbBinaryCompare, 5},
        {6, "abcabc", "bc", vbBinaryCompare, 0},
        {1, "abcabc", "BC", vbBinaryCompare, 0},
        {1, "abcabc", "BC", vbTextCompare, 2},
        {1, "abc", "", vbBinaryCompare, 1},
        {3, "abc", "", vbBinaryCompare, 3},
        {4, "abc", "", vbBinaryCompare, 0},
        {1, "", "a", vbBinaryCompare, 0},
        {1, "", "", vbBinaryCompare, 0},
        {1, "ab", "abc", vbBinaryCompare, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.string1) + " / " + c.string2 + " from " + std::to_string(c.start));
        // An empty string2 is found at start while start lies within string1: "abc" from 3 gives
        // 3, from 4 gives 0. An empty string1 gives 0, even for an empty string2. Binary compare
        // is case-sensitive; text compare is not.
        EXPECT_EQ(InStr(c.start, c.string1, c.string2, c.compare), c.expected);
    }
    // The two-argument form starts at 1.
    EXPECT_EQ(InStr("a|#|b", "|#|"), 2);
    // A start below 1 raises invalid procedure call.
    EXPECT_EQ(ErrorOf([] { InStr(0, "abc", "a"); }), win::vbErrInvalidProcedureCall);
}

TEST(VBRuntimeTest, ReplaceGoesLeftToRightWithoutRescanning) {
    const struct {
        const char* expression;
        const char* find;
        const char* replacement;
        long start;
        long count;
        VbCompareMethod compare;
        const char* expected;
    } cases[] = {
        {"a.b.c", ".", "\\", 1, -1, vbBinaryCompare, "a\\b\\c"},
        {"aaa", "a", "aa", 1, -1, vbBinaryCompare, "aaaaaa"},  // the replacement is not searched again
        {"aaaa", "aa", "b", 1, -1, vbBinaryCompare, "bb"},
        {"abc", "", "x", 1, -1, vbBinaryCompare, "abc"},
        {"abc", "d", "x", 1, -1, vbBinaryCompare, "abc"},
        {"a.b.c", ".", "", 1, -1, vbBinaryCompare, "abc"},
        {"a.b.c", ".", "-", 1, 1, vbBinaryCompare, "a-b.c"},
        {"a.b.c", ".", "-", 3, -1, vbBinaryCompare, "b-c"},  // the result begins at start
        {"abc", "b", "x", 9, -1, vbBinaryCompare, ""},
        {"%WinDir%\\x", "%WINDIR%", "C:\\WINDOWS", 1, -1, vbBinaryCompare, "%WinDir%\\x"},
        {"%WinDir%\\x", "%WINDIR%", "C:\\WINDOWS", 1, -1, vbTextCompare, "C:\\WINDOWS\\x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.expression) + " / " + c.find);
        // Matches do not overlap, so "aaaa" with "aa" gives "bb". A start past the end gives "",
        // count 1 replaces only the first match, an empty find leaves the text unchanged, and text
        // compare lets %WINDIR% match %WinDir%.
        EXPECT_EQ(Replace(c.expression, c.find, c.replacement, c.start, c.count, c.compare), c.expected);
    }
    // A start of 0, with count and compare left at their defaults, raises invalid procedure call.
    EXPECT_EQ(ErrorOf([] { Replace("abc", "a", "b", 0); }), win::vbErrInvalidProcedureCall);
}

TEST(VBRuntimeTest, SplitGivesNoElementsForEmptyTextAndJoinUndoesIt) {
    using List = std::vector<std::string>;
    const struct {
        const char* expression;
        const char* delimiter;
        long limit;
        List expected;
    } cases[] = {
        {"a|#|b|#|", "|#|", -1, {"a", "b", ""}},
        {"a b  c", " ", -1, {"a", "b", "", "c"}},
        {"", ",", -1, {}},
        {"abc", "", -1, {"abc"}},
        {",", ",", -1, {"", ""}},
        {"a,b,c", ",", 2, {"a", "b,c"}},
        {"a,b,c", ",", 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.expression) + " by " + c.delimiter);
        // Empty text splits into no elements, not one empty element. An empty delimiter gives the
        // whole text, and a trailing delimiter leaves a final "". Limit 2 leaves the rest in the
        // last element, and limit 0 gives none.
        EXPECT_EQ(Split(c.expression, c.delimiter, c.limit), c.expected);
        // Join is checked only where the split kept every delimiter, that is with no limit and a
        // non-empty delimiter, so joining restores the text exactly.
        if (c.limit == -1 && *c.delimiter != '\0') {
            EXPECT_EQ(Join(c.expected, c.delimiter), c.expression);
        }
    }
    // Text compare makes the delimiter "x" split on "X" too.
    EXPECT_EQ(Split("aXbxc", "x", -1, vbTextCompare), (List{"a", "b", "c"}));
}

TEST(VBRuntimeTest, ValReadsTheLeadingNumberOnly) {
    const struct {
        const char* text;
        double expected;
    } cases[] = {
        {"42", 42},
        {" 1 2 3 abc", 123},  // blanks inside are skipped
        {"\t-7\n5", -75},
        {"3.5.1", 3.5},
        {".5", 0.5},
        {"12abc", 12},
        {"abc12", 0},
        {"", 0},
        {"-", 0},
        {"1e3", 1000},
        {"1D2", 100},
        {"1e", 1},
        {"1e+", 1},
        {"&H1F", 31},
        {"&HFFFF", -1},  // an Integer literal
        {"&H10000", 65536},
        {"&O17", 15},
        {"&Hz", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Val skips blanks, tabs and line feeds anywhere and stops at the first character that
        // cannot continue a number: "3.5.1" gives 3.5, "abc12" gives 0. An exponent takes E or D,
        // and "1e" or "1e+" drops the unfinished exponent. &H and &O read hex and octal. Four hex
        // digits read as a 16-bit Integer, so &HFFFF is -1, while &H10000 is wider and stays
        // 65536.
        EXPECT_DOUBLE_EQ(Val(c.text), c.expected);
    }
}

TEST(VBRuntimeTest, IntegerConversionsRoundHalfToEvenAndCheckTheRange) {
    const struct {
        double value;
        long cint;  // or the error number when `cintError`
        bool cintError;
        long clng;
        bool clngError;
    } cases[] = {
        {2.5, 2, false, 2, false},
        {3.5, 4, false, 4, false},
        {-2.5, -2, false, -2, false},
        {-3.5, -4, false, -4, false},
        {2.4999, 2, false, 2, false},
        {2.5001, 3, false, 3, false},
        {32767.4, 32767, false, 32767, false},
        {32767.5, win::vbErrOverflow, true, 32768, false},
        {-32768.5, -32768, false, -32768, false},
        {-32769, win::vbErrOverflow, true, -32769, false},
        {2147483647.5, win::vbErrOverflow, true, win::vbErrOverflow, true},
        {-2147483648.5, win::vbErrOverflow, true, INT32_MIN, false},
    };
    for (const auto& c : cases) {
        // Ties round to even: 2.5 goes to 2, 3.5 to 4, -2.5 to -2. The range is checked on the
        // rounded value. 32767.5 rounds to 32768, which overflows CInt but fits CLng, while
        // -32768.5 rounds to -32768 and fits. 2147483647.5 rounds to 2147483648 and overflows
        // both, while -2147483648.5 rounds to INT32_MIN and fits CLng.
        SCOPED_TRACE(c.value);
        if (c.cintError)
            EXPECT_EQ(ErrorOf([&] { CInt(c.value); }), c.cint);
        else
            EXPECT_EQ(CInt(c.value), c.cint);
        if (c.clngError)
            EXPECT_EQ(ErrorOf([&] { CLng(c.value); }), c.clng);
        else
            EXPECT_EQ(CLng(c.value), c.clng);
    }
}

TEST(VBRuntimeTest, TextConversionsTakeWholeNumbersOnly) {
    const struct {
        const char* text;
        long cint;
        long error;  // 0: converts to `cint`
    } cases[] = {
        {"12", 12, 0},
        {"  -12  ", -12, 0},
        {"+7", 7, 0},
        {"1.5", 2, 0},
        {"0.5", 0, 0},
        {"1e2", 100, 0},
        {"&HFFFF", -1, 0},
        {"&H8000", -32768, 0},
        {"40000", 0, win::vbErrOverflow},
        {"&H10000", 0, win::vbErrOverflow},
        {"", 0, win::vbErrTypeMismatch},
        {"   ", 0, win::vbErrTypeMismatch},
        {"12abc", 0, win::vbErrTypeMismatch},
        {"1 2", 0, win::vbErrTypeMismatch},
        {"abc", 0, win::vbErrTypeMismatch},
        {"-", 0, win::vbErrTypeMismatch},
        {"inf", 0, win::vbErrTypeMismatch},
        {"nan", 0, win::vbErrTypeMismatch},
        {"1e999", 0, win::vbErrOverflow},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Text is trimmed and must be a number in VB's form: a sign, decimals rounded half to even
        // ("0.5" gives 0, "1.5" gives 2), an exponent, or &H, with &H8000 read as -32768. Trailing
        // letters, inner blanks, a lone "-", inf and nan are type mismatches. "40000", "&H10000"
        // and "1e999" do read as numbers, so they overflow instead.
        if (c.error == 0)
            EXPECT_EQ(CInt(std::string_view(c.text)), c.cint);
        else
            EXPECT_EQ(ErrorOf([&] { CInt(std::string_view(c.text)); }), c.error);
    }
    // 70000 is past Integer but within Long, while 3000000000 is past Long and overflows.
    EXPECT_EQ(CLng("  70000 "), 70000);
    EXPECT_EQ(ErrorOf([] { CLng("3000000000"); }), win::vbErrOverflow);
    // CDbl trims blanks too.
    EXPECT_DOUBLE_EQ(CDbl(" 2.25 "), 2.25);
}

TEST(VBRuntimeTest, CBoolReadsTrueFalseAndNumbers) {
    const struct {
        const char* text;
        bool value;
        long error;
    } cases[] = {
        {"True", true, 0},   {"tRUE", true, 0},   {" False ", false, 0}, {"-1", true, 0},
        {"1", true, 0},      {"0", false, 0},     {"0.0", false, 0},     {"0.1", true, 0},
        {"", false, 13},     {"Yes", false, 13},  {"nan", false, 13},    {"inf", false, 13},
        {"True1", false, 13}, {"&H0", false, 0},
    };
    // True and False match in any case and around blanks. Numbers convert as nonzero is true, so
    // "0.1" is true and "&H0" false. The error column only marks the failing cases, each of which
    // is expected to raise vbErrTypeMismatch.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        if (c.error == 0)
            EXPECT_EQ(CBool(c.text), c.value);
        else
            EXPECT_EQ(ErrorOf([&] { CBool(c.text); }), win::vbErrTypeMismatch);
    }
    // Booleans become the text "True" and "False".
    EXPECT_EQ(CStr(true), "True");
    EXPECT_EQ(CStr(false), "False");
}

TEST(VBRuntimeTest, FormatsDatesByNameAndByPicture) {
    // The short date format is saved and set to M/d/yyyy so the expected strings do not depend on
    // the machine, and it is restored at the end. EXPECT failures do not stop the test, so the
    // restore still runs after them.
    const std::string before = win::ShortDateFormat();
    win::SetShortDateFormat("M/d/yyyy");
    win::SYSTEMTIME afternoon;
    afternoon.wYear = 2026;
    afternoon.wMonth = 3;
    afternoon.wDay = 7;  // a Saturday
    afternoon.wHour = 15;
    afternoon.wMinute = 4;
    afternoon.wSecond = 9;
    // Midnight copies the date and zeroes the time, so General Date shows the date alone.
    win::SYSTEMTIME midnight = afternoon;
    midnight.wHour = midnight.wMinute = midnight.wSecond = 0;
    const struct {
        // Each case refers to one of the two local SYSTEMTIMEs, which outlive the loop.
        const win::SYSTEMTIME& date;
        const char* picture;
        const char* expected;
    } cases[] = {
        {afternoon, "General Date", "3/7/2026 3:04:09 PM"},
        {midnight, "General Date", "3/7/2026"},
        {midnight, "Long Time", "12:00:00 AM"},
        {afternoon, "short date", "3/7/2026"},
        {afternoon, "Long Date", "Saturday, March 7, 2026"},
        {afternoon, "Short Time", "15:04"},
        {afternoon, "yyyy-mm-dd hh:nn:ss", "2026-03-07 15:04:09"},
        {afternoon, "dd/mm/yy h:mm AM/PM", "07/03/26 3:04 PM"},
        {midnight, "h:nn am/pm", "12:00 am"},
        {afternoon, "hh a/p", "03 p"},
        {afternoon, "ddd d mmm", "Sat 7 Mar"},
        {afternoon, "\"Day\" d \\h", "Day 7 h"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture);
        // Named formats match in any case ("short date"). Short Time is 24-hour (15:04), while
        // Long Time uses AM/PM. In a picture "mm" after an hour means minutes ("h:mm" gives 3:04)
        // and months elsewhere ("dd/mm/yy" gives 03), while "nn" is always minutes. AM/PM and a/p
        // follow the picture's case, and quoted text and a "\"-escaped character are copied as
        // they stand.
        EXPECT_EQ(Format(c.date, c.picture), c.expected);
    }
    // Without a format, FormatDateTime gives General Date.
    EXPECT_EQ(FormatDateTime(afternoon), "3/7/2026 3:04:09 PM");
    EXPECT_EQ(FormatDateTime(afternoon, vbLongTime) + " : " + FormatDateTime(afternoon, vbShortDate),
              "3:04:09 PM : 3/7/2026");
    win::SetShortDateFormat("dd.MM.yyyy");
    // vbShortDate follows the system's short date format, so switching it to dd.MM.yyyy changes
    // the output.
    EXPECT_EQ(FormatDateTime(afternoon, vbShortDate), "07.03.2026");
    // The format saved at the start is put back for later tests.
    win::SetShortDateFormat(before);
}

TEST(VBRuntimeTest, FileLenSizesFilesOfTheMachineOnly) {
    TestMachine m;
    m.WriteFile("C:\\Data\\five.txt", "12345");
    m.WriteFile("C:\\Data\\empty.txt", "");
    // The file is written empty, then resized on the host to 0x140000000 bytes, which is
    // 5368709120, so FileLen must join the high and low 32-bit halves of the size.
    m.WriteFile("C:\\Data\\big.bin", "");
    // Beyond 32 bits: the high half of the size counts (a sparse file takes no room).
    std::filesystem::resize_file(m.Host("C:\\Data\\big.bin"), 0x140000000ULL);
    const struct {
        const char* path;
        std::int64_t size;
        long error;
    } cases[] = {
        {"C:\\Data\\five.txt", 5, 0},
        {"c:\\data\\FIVE.TXT", 5, 0},
        {"C:\\Data\\empty.txt", 0, 0},
        {"C:\\Data\\big.bin", 0x140000000LL, 0},
        {"C:\\Data\\none.txt", 0, win::vbErrFileNotFound},
        {"C:\\Nowhere\\five.txt", 0, win::vbErrFileNotFound},
        {"C:\\Data", 0, win::vbErrFileNotFound},
        {"C:\\Data\\*.txt", 0, win::vbErrFileNotFound},
        {"", 0, win::vbErrFileNotFound},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Paths match in any case. A folder, a wildcard, a missing folder or file, and an empty
        // path all raise file not found.
        if (c.error == 0)
            EXPECT_EQ(FileLen(c.path), c.size);
        else
            EXPECT_EQ(ErrorOf([&] { FileLen(c.path); }), c.error);
    }
}

}  // namespace

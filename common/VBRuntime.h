#pragma once
// The language's run-time functions that both deliverables use, each under its own name and with
// its own rules: blanks are spaces only, positions count from 1, conversions raise the run-time
// errors the traps test for (5 invalid call, 6 overflow, 13 type mismatch, 53 file not found).
// Case folding is ASCII only, as the product's comparisons are.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "os/types/WinTypes.h"

namespace VBRuntime {

enum VbCompareMethod { vbBinaryCompare = 0, vbTextCompare = 1 };
enum VbDateTimeFormat { vbGeneralDate = 0, vbLongDate = 1, vbShortDate = 2, vbLongTime = 3, vbShortTime = 4 };

std::string Trim(std::string_view text);
std::string LTrim(std::string_view text);
std::string RTrim(std::string_view text);
std::string UCase(std::string_view text);
std::string LCase(std::string_view text);
// Negative lengths and starts below 1 raise error 5.
std::string Left(std::string_view text, long length);
std::string Right(std::string_view text, long length);
std::string Mid(std::string_view text, long start, long length = -1);

// The 1-based position of `string2` in `string1` from `start`; 0 when not there. An empty
// `string2` is found at `start` (while `start` lies inside `string1`).
long InStr(long start, std::string_view string1, std::string_view string2,
           VbCompareMethod compare = vbBinaryCompare);
long InStr(std::string_view string1, std::string_view string2);

// Every `find` (left to right, not overlapping) replaced; the result begins at `start`, as the
// language's Replace returns it. `count` -1 replaces all. An empty `find` changes nothing.
std::string Replace(std::string_view expression, std::string_view find, std::string_view replacement,
                    long start = 1, long count = -1, VbCompareMethod compare = vbBinaryCompare);

// An empty expression gives no elements; an empty delimiter gives the whole expression. With a
// `limit`, the last element holds the rest.
std::vector<std::string> Split(std::string_view expression, std::string_view delimiter = " ", long limit = -1,
                               VbCompareMethod compare = vbBinaryCompare);
std::string Join(const std::vector<std::string>& sourceArray, std::string_view delimiter = " ");

// The number at the start of a text: blanks, tabs and line feeds anywhere are skipped and the
// reading stops at the first character that cannot continue the number (&H and &O prefixes
// read hexadecimal and octal). 0 when there is none.
double Val(std::string_view text);

// Conversions rounding half to even: 2.5 -> 2, 3.5 -> 4. Out of range raises 6; a text that is
// no number (blanks around it allowed) raises 13.
std::int16_t CInt(double value);
std::int16_t CInt(std::string_view text);
std::int32_t CLng(double value);
std::int32_t CLng(std::string_view text);
double CDbl(std::string_view text);
// "True" / "False" in any case, or a number (non-zero is True); anything else raises 13.
bool CBool(std::string_view text);
std::string CStr(bool value);

// A date in one of the named formats: the short date is the user's, the long time
// "h:mm:ss AM/PM"; the general date leaves out a time of midnight.
std::string FormatDateTime(const win::SYSTEMTIME& date, VbDateTimeFormat namedFormat = vbGeneralDate);
// A date by picture: d dd ddd dddd, m mm mmm mmmm (minutes after h), n nn, yy yyyy, h hh, s ss,
// AM/PM am/pm A/P a/p, text in double quotes, \ before a literal character; or a named format
// ("General Date", "Long Date", "Short Date", "Long Time", "Short Time").
std::string Format(const win::SYSTEMTIME& date, std::string_view picture);

// The size of a file of the machine, read from its directory entry (a file open for no sharing
// is sized too). Error 53 when there is no such file (a folder or a wildcard name included).
std::int64_t FileLen(const std::string& pathName);

}  // namespace VBRuntime

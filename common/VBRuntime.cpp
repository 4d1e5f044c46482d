/*
 * Implements the run-time functions declared in the header: string slicing and searching, number
 * reading and conversion, date formatting and file sizes. ReadNumber reads the longest number at
 * the start of a text, either decimal with an optional exponent or an &H/&O literal. Val feeds it
 * a text with the blanks removed and ignores whatever follows, while NumberOf requires the whole
 * trimmed text to be the number and serves CInt, CLng, CDbl and CBool. Find does the binary or
 * case-folded search for InStr, Replace and Split. Format walks a picture in runs of one letter
 * and hands named formats to FormatDateTime, which calls Format back for the long date. Every
 * error goes through Fail with its run-time number.
 */
#include "common/VBRuntime.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

#include "os/com/ComError.h"
#include "os/files/FileAttributes.h"
#include "os/files/FindFiles.h"
#include "os/types/RuntimeError.h"
#include "os/types/Text.h"
#include "os/processes/Threads.h"

namespace VBRuntime {

namespace {

// Raises with an empty source and the default description for the number; being noreturn, the
// callers need no value after it.
[[noreturn]] void Fail(long number) { win::Raise(number, "", win::DefaultDescription(number)); }
[[noreturn]] void InvalidCall() { Fail(win::vbErrInvalidProcedureCall); }
[[noreturn]] void TypeMismatch() { Fail(win::vbErrTypeMismatch); }
[[noreturn]] void Overflow() { Fail(win::vbErrOverflow); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Gives -1 for anything that is not a digit of `base`, so '8' or '9' ends an octal literal and 'g'
// ends a hexadecimal one.
int DigitValue(char c, int base) {
    int v = -1;
    if (IsDigit(c)) v = c - '0';
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    return v >= 0 && v < base ? v : -1;
}

// A &H or &O literal: up to 16 bits it is an Integer, up to 32 a Long (both signed).
std::optional<double> RadixValue(std::uint64_t value, size_t digits, int base) {
    // Four hex or six octal digits may still be an Integer, but only when the value fits 16 bits.
    // &HFFFF gives -1 as an Integer, &H0FFFF (five digits) gives 65535 as a Long, and &HFFFFFFFF
    // gives -1 as a Long.
    const size_t integerDigits = base == 16 ? 4 : 6;
    if (digits <= integerDigits && value <= 0xFFFF) return static_cast<double>(static_cast<std::int16_t>(value));
    if (value <= 0xFFFFFFFFu) return static_cast<double>(static_cast<std::int32_t>(value));
    return std::nullopt;
}

// Reads the longest number at the start of `t`; `used` is how many characters it took (0: none).
// `overflow` is set when a &H or &O literal does not fit 32 bits.
double ReadNumber(std::string_view t, size_t& used, bool& overflow) {
    used = 0;
    overflow = false;
    size_t at = 0;
    if (t.size() >= 2 && t[0] == '&' && (t[1] == 'H' || t[1] == 'h' || t[1] == 'O' || t[1] == 'o')) {
        const int base = (t[1] == 'H' || t[1] == 'h') ? 16 : 8;
        std::uint64_t value = 0;
        size_t digits = 0;
        for (at = 2; at < t.size() && DigitValue(t[at], base) >= 0; ++at, ++digits) {
            // Once the value passes 32 bits it stops growing and later digits only mark overflow,
            // so the 64-bit arithmetic cannot wrap.
            if (value > 0xFFFFFFFFu) overflow = true;
            else value = value * static_cast<unsigned>(base) + static_cast<unsigned>(DigitValue(t[at], base));
        }
        // "&H" with no digit leaves `used` at 0, so NumberOf raises 13 and Val gives 0.
        if (digits == 0) return 0;
        used = at;
        const auto v = overflow ? std::nullopt : RadixValue(value, digits, base);
        // Overflow is also set when RadixValue finds no fit.
        overflow = !v;
        return v.value_or(0);
    }
    std::string digits;
    if (at < t.size() && (t[at] == '+' || t[at] == '-')) digits += t[at++];
    size_t mantissa = 0;
    for (; at < t.size() && IsDigit(t[at]); ++at, ++mantissa) digits += t[at];
    if (at < t.size() && t[at] == '.') {
        digits += t[at++];
        for (; at < t.size() && IsDigit(t[at]); ++at, ++mantissa) digits += t[at];
    }
    // A lone sign or "." has no mantissa digit and reads as nothing.
    if (mantissa == 0) return 0;
    used = at;
    // 'd' or 'D' also starts an exponent and is rewritten as "e" for strtod. The exponent counts
    // only when a digit follows: "2.5D3" reads 2500 with `used` 5, while "1e" reads 1 with `used`
    // 1, so NumberOf rejects it.
    if (at < t.size() && (t[at] == 'e' || t[at] == 'E' || t[at] == 'd' || t[at] == 'D')) {
        size_t e = at + 1;
        std::string exponent = "e";
        if (e < t.size() && (t[e] == '+' || t[e] == '-')) exponent += t[e++];
        const size_t firstDigit = e;
        for (; e < t.size() && IsDigit(t[e]); ++e) exponent += t[e];
        if (e > firstDigit) {
            digits += exponent;
            used = e;
        }
    }
    const double value = std::strtod(digits.c_str(), nullptr);
    // A decimal too large for a double, such as "1e400", becomes infinity and is reported as
    // overflow.
    if (std::isinf(value)) overflow = true;
    return value;
}

// A text converted to a number: the whole text (blanks around it aside) must be the number.
double NumberOf(std::string_view text) {
    // Only spaces are trimmed, so a tab around the number makes it no number (error 13).
    const std::string t = Trim(text);
    size_t used = 0;
    bool overflow = false;
    const double value = ReadNumber(t, used, overflow);
    // Type mismatch is tested before overflow, so a bad text raises 13 even if its number part is
    // too large.
    if (used == 0 || used != t.size()) TypeMismatch();
    if (overflow) Overflow();
    return value;
}

// Ties go to the even neighbour, checked on the floor: -2.5 has floor -3, which is odd, so the
// result is -2.
double RoundHalfEven(double value) {
    const double floor = std::floor(value);
    const double diff = value - floor;
    if (diff > 0.5) return floor + 1;
    if (diff < 0.5) return floor;
    return std::fmod(floor, 2.0) == 0 ? floor : floor + 1;
}

template <class Int>
Int Rounded(double value) {
    // NaN fails every comparison and would slip past the range test, hence this check; infinity
    // fails the range test itself.
    if (std::isnan(value)) Overflow();
    const double r = RoundHalfEven(value);
    // The range is tested after rounding, so CInt(32767.5) rounds to 32768 and raises 6.
    if (r < static_cast<double>(std::numeric_limits<Int>::min()) ||
        r > static_cast<double>(std::numeric_limits<Int>::max()))
        Overflow();
    return static_cast<Int>(r);
}

bool SameText(std::string_view a, std::string_view b, VbCompareMethod compare) {
    return compare == vbTextCompare ? win::EqualsNoCase(a, b) : a == b;
}

// 0-based position of `what` in `text` from `from`, npos when not there.
size_t Find(std::string_view text, std::string_view what, size_t from, VbCompareMethod compare) {
    // The case-folded search tries every start position in turn.
    if (compare == vbBinaryCompare) return text.find(what, from);
    for (size_t at = from; at + what.size() <= text.size(); ++at)
        if (SameText(text.substr(at, what.size()), what, compare)) return at;
    return std::string_view::npos;
}

// January and February count as months of the previous year, so the leap day falls at the year's
// end. A month outside 1 to 12 gives 0 (Sunday).
int DayOfWeek(int year, int month, int day) {  // 0 = Sunday
    static const int kOffsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    if (month < 1 || month > 12) return 0;
    if (month < 3) --year;
    return (year + year / 4 - year / 100 + year / 400 + kOffsets[month - 1] + day) % 7;
}

const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};
const char* const kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

std::string TwoDigits(int n) {
    char text[16] = {};
    std::snprintf(text, sizeof(text), "%02d", n);
    return text;
}

std::string ShortDate(const win::SYSTEMTIME& date) {
    char text[80] = {};
    // A null picture asks Windows for the user's own short date format; the zeroed buffer keeps
    // the result terminated.
    win::GetDateFormat(win::LOCALE_USER_DEFAULT, 0, &date, nullptr, text, sizeof(text));
    return text;
}

std::string LongTime(const win::SYSTEMTIME& date) {
    // Hours 0 and 12 both show as 12, so 13:05:09 becomes "1:05:09 PM".
    const int hour = date.wHour % 12 == 0 ? 12 : date.wHour % 12;
    return std::to_string(hour) + ":" + TwoDigits(date.wMinute) + ":" + TwoDigits(date.wSecond) +
           (date.wHour < 12 ? " AM" : " PM");
}

// Counts the run of one letter from `at`, ignoring case and never less than 1, so "dDm" gives 2 at
// 0.
size_t RunOf(std::string_view picture, size_t at) {
    size_t n = 1;
    const char c = win::ToLowerAscii(picture[at]);
    while (at + n < picture.size() && win::ToLowerAscii(picture[at + n]) == c) ++n;
    return n;
}

}  // namespace

std::string Trim(std::string_view text) { return LTrim(RTrim(text)); }

std::string LTrim(std::string_view text) {
    // Only spaces count as blanks; a text of spaces alone gives "".
    const size_t first = text.find_first_not_of(' ');
    return first == std::string_view::npos ? std::string() : std::string(text.substr(first));
}

std::string RTrim(std::string_view text) {
    const size_t last = text.find_last_not_of(' ');
    return last == std::string_view::npos ? std::string() : std::string(text.substr(0, last + 1));
}

std::string UCase(std::string_view text) { return win::ToUpper(text); }
std::string LCase(std::string_view text) { return win::ToLower(text); }

std::string Left(std::string_view text, long length) {
    if (length < 0) InvalidCall();
    return std::string(text.substr(0, static_cast<size_t>(length)));
}

std::string Right(std::string_view text, long length) {
    if (length < 0) InvalidCall();
    // A length past the end takes the whole text.
    const size_t n = std::min(text.size(), static_cast<size_t>(length));
    return std::string(text.substr(text.size() - n));
}

std::string Mid(std::string_view text, long start, long length) {
    if (start < 1 || length < -1) InvalidCall();
    // A start past the end gives "" before substr could throw.
    if (static_cast<size_t>(start) > text.size()) return "";
    const auto from = static_cast<size_t>(start - 1);
    return std::string(text.substr(from, length == -1 ? std::string_view::npos : static_cast<size_t>(length)));
}

long InStr(long start, std::string_view string1, std::string_view string2, VbCompareMethod compare) {
    if (start < 1) InvalidCall();
    // An empty `string1` gives 0 even when `string2` is empty.
    if (string1.empty() || static_cast<size_t>(start) > string1.size()) return 0;
    if (string2.empty()) return start;
    const size_t at = Find(string1, string2, static_cast<size_t>(start - 1), compare);
    return at == std::string_view::npos ? 0 : static_cast<long>(at + 1);
}

long InStr(std::string_view string1, std::string_view string2) { return InStr(1, string1, string2); }

std::string Replace(std::string_view expression, std::string_view find, std::string_view replacement, long start,
                    long count, VbCompareMethod compare) {
    if (start < 1 || count < -1) InvalidCall();
    if (static_cast<size_t>(start) > expression.size()) return "";
    // The result drops everything before `start`: Replace("abcabc", "b", "X", 3) gives "caXc".
    const std::string_view text = expression.substr(static_cast<size_t>(start - 1));
    if (find.empty() || count == 0) return std::string(text);
    std::string out;
    out.reserve(text.size());
    size_t from = 0;
    for (long done = 0; count == -1 || done < count; ++done) {
        const size_t at = Find(text, find, from, compare);
        if (at == std::string_view::npos) break;
        out.append(text.substr(from, at - from));
        out.append(replacement);
        // The search resumes after the match in the original text, so matches never overlap and
        // replacements are never searched: "aaa" with "aa" is replaced once.
        from = at + find.size();
    }
    out.append(text.substr(from));
    return out;
}

std::vector<std::string> Split(std::string_view expression, std::string_view delimiter, long limit,
                               VbCompareMethod compare) {
    if (limit < -1) InvalidCall();
    std::vector<std::string> parts;
    if (expression.empty() || limit == 0) return parts;
    size_t from = 0;
    if (!delimiter.empty()) {
        // With a limit the loop stops at limit-1 parts and the last part holds the rest:
        // Split("a,b,c", ",", 2) gives "a" and "b,c".
        for (size_t at; (limit == -1 || static_cast<long>(parts.size()) < limit - 1) &&
                        (at = Find(expression, delimiter, from, compare)) != std::string_view::npos;
             from = at + delimiter.size())
            parts.emplace_back(expression.substr(from, at - from));
    }
    // The rest is always added, so "a," splits into "a" and "".
    parts.emplace_back(expression.substr(from));
    return parts;
}

std::string Join(const std::vector<std::string>& sourceArray, std::string_view delimiter) {
    std::string out;
    for (size_t i = 0; i < sourceArray.size(); ++i) {
        if (i > 0) out.append(delimiter);
        out += sourceArray[i];
    }
    return out;
}

double Val(std::string_view text) {
    std::string packed;
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\n') packed += c;
    size_t used = 0;
    bool overflow = false;
    const double value = ReadNumber(packed, used, overflow);
    if (overflow) Overflow();
    return value;
}

std::int16_t CInt(double value) { return Rounded<std::int16_t>(value); }
// Text conversions go through NumberOf, then round half to even like the double overloads.
std::int16_t CInt(std::string_view text) { return CInt(NumberOf(text)); }
std::int32_t CLng(double value) { return Rounded<std::int32_t>(value); }
std::int32_t CLng(std::string_view text) { return CLng(NumberOf(text)); }
double CDbl(std::string_view text) { return NumberOf(text); }

bool CBool(std::string_view text) {
    const std::string t = Trim(text);
    if (win::EqualsNoCase(t, "True")) return true;
    if (win::EqualsNoCase(t, "False")) return false;
    // Anything other than the two words must be a whole number, or NumberOf raises 13.
    return NumberOf(t) != 0;
}

std::string CStr(bool value) { return value ? "True" : "False"; }

std::string FormatDateTime(const win::SYSTEMTIME& date, VbDateTimeFormat namedFormat) {
    switch (namedFormat) {
        case vbLongDate: return Format(date, "dddd, mmmm d, yyyy");
        case vbShortDate: return ShortDate(date);
        case vbLongTime: return LongTime(date);
        case vbShortTime: return TwoDigits(date.wHour) + ":" + TwoDigits(date.wMinute);
        case vbGeneralDate: break;
    }
    // The general date leaves out a time of exactly midnight.
    if (date.wHour == 0 && date.wMinute == 0 && date.wSecond == 0) return ShortDate(date);
    return ShortDate(date) + " " + LongTime(date);
}

std::string Format(const win::SYSTEMTIME& date, std::string_view picture) {
    static const struct {
        const char* name;
        VbDateTimeFormat format;
    } kNamed[] = {{"General Date", vbGeneralDate}, {"Long Date", vbLongDate}, {"Short Date", vbShortDate},
                  {"Long Time", vbLongTime},       {"Short Time", vbShortTime}};
    // Named formats are matched first, in any case, so they never reach the picture walk.
    for (const auto& named : kNamed)
        if (win::EqualsNoCase(picture, named.name)) return FormatDateTime(date, named.format);
    if (picture.empty()) return FormatDateTime(date, vbGeneralDate);

    const std::string lowerPicture = win::ToLower(picture);
    // The 12-hour clock applies to every hour in the picture once an AM/PM marker appears
    // anywhere, even after the hour.
    const bool twelveHour =
        lowerPicture.find("am/pm") != std::string::npos || lowerPicture.find("a/p") != std::string::npos;
    std::string out;
    bool afterHour = false;  // "m" right after an hour is the minute
    for (size_t at = 0; at < picture.size();) {
        const char c = picture[at];
        const char lower = win::ToLowerAscii(c);
        if (c == '"') {
            const size_t close = picture.find('"', at + 1);
            // An unclosed quote takes the rest of the picture as text.
            const size_t end = close == std::string_view::npos ? picture.size() : close;
            out.append(picture.substr(at + 1, end - at - 1));
            at = end + 1;
            continue;
        }
        // A backslash at the very end is not an escape and is copied by the default case.
        if (c == '\\' && at + 1 < picture.size()) {
            out += picture[at + 1];
            at += 2;
            continue;
        }
        if (win::StartsWithNoCase(picture.substr(at), "AM/PM") || win::StartsWithNoCase(picture.substr(at), "A/P")) {
            const size_t n = win::StartsWithNoCase(picture.substr(at), "AM/PM") ? 5 : 3;
            const bool am = date.wHour < 12;
            const size_t width = n == 5 ? 2 : 1;
            // The marker's own case is kept, and PM takes the half after the slash: "am/pm" at 15
            // o'clock gives "pm", "A/P" gives "P".
            out.append(am ? picture.substr(at, width) : picture.substr(at + width + 1, width));
            at += n;
            continue;
        }
        // Each letter's run length chooses the form, and the whole run is consumed at once.
        const size_t n = RunOf(picture, at);
        switch (lower) {
            case 'd':
                if (n == 1) out += std::to_string(date.wDay);
                else if (n == 2) out += TwoDigits(date.wDay);
                else if (n == 3) out += std::string(kDays[DayOfWeek(date.wYear, date.wMonth, date.wDay)]).substr(0, 3);
                else out += kDays[DayOfWeek(date.wYear, date.wMonth, date.wDay)];
                break;
            case 'm':
                // An m run of one or two right after an hour is minutes, while three or more is
                // always the month. A month outside 1 to 12 writes nothing.
                if (afterHour && n <= 2) {
                    out += n == 1 ? std::to_string(date.wMinute) : TwoDigits(date.wMinute);
                } else if (date.wMonth >= 1 && date.wMonth <= 12) {
                    if (n == 1) out += std::to_string(date.wMonth);
                    else if (n == 2) out += TwoDigits(date.wMonth);
                    else if (n == 3) out += std::string(kMonths[date.wMonth - 1]).substr(0, 3);
                    else out += kMonths[date.wMonth - 1];
                }
                break;
            case 'n': out += n == 1 ? std::to_string(date.wMinute) : TwoDigits(date.wMinute); break;
            case 's': out += n == 1 ? std::to_string(date.wSecond) : TwoDigits(date.wSecond); break;
            // y and yy both give two digits; three or more give the full year.
            case 'y': out += n <= 2 ? TwoDigits(date.wYear % 100) : std::to_string(date.wYear); break;
            case 'h': {
                const int hour = twelveHour ? (date.wHour % 12 == 0 ? 12 : date.wHour % 12) : date.wHour;
                out += n == 1 ? std::to_string(hour) : TwoDigits(hour);
                break;
            }
            // Any other run is copied as it stands.
            default: out.append(picture.substr(at, n)); break;
        }
        // Only ':' and ' ' keep the hour context alive, so "hh:mm" shows minutes but "hh-mm" shows
        // the month.
        if (lower == 'h') afterHour = true;
        else if (lower != ':' && lower != ' ') afterHour = false;
        at += n;
    }
    return out;
}

std::int64_t FileLen(const std::string& pathName) {
    // A wildcard would size whichever file matched first.
    if (pathName.empty() || pathName.find_first_of("*?") != std::string::npos)
        Fail(win::vbErrFileNotFound);
    win::WIN32_FIND_DATA data;
    // FindFirstFile reads the directory entry, so the file is never opened.
    const win::HANDLE find = win::FindFirstFile(pathName.c_str(), &data);
    if (find == win::INVALID_HANDLE_VALUE) Fail(win::vbErrFileNotFound);
    // The handle is closed before the attribute test, since `data` is already filled.
    win::FindClose(find);
    if ((data.dwFileAttributes & win::FILE_ATTRIBUTE_DIRECTORY) != 0)
        Fail(win::vbErrFileNotFound);
    // The size joins the high and low 32-bit halves: high 1 and low 0 give 4294967296.
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
}

}  // namespace VBRuntime

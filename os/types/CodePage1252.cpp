/*
 * Converts between UTF-16 and Windows-1252. Units 0x00 to 0x7F and 0xA0 to 0xFF map to the byte of
 * the same value, and kHighControls maps the 32 bytes 0x80 to 0x9F both ways.
 */
#include "os/types/CodePage1252.h"

namespace win {

namespace {

// 0x80..0x9F of Windows-1252; 0 marks the five codes that are not assigned.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

}  // namespace

char Utf16UnitToAnsi(char16_t unit) {
    // Unit 0 returns here, so the search below never matches an unassigned entry of 0.
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) return static_cast<char>(unit);
    // A linear search over the 32 table entries; a unit that is found in none of them becomes '?'.
    for (int i = 0; i < 32; ++i) {
        if (kHighControls[i] == unit) return static_cast<char>(0x80 + i);
    }
    return '?';
}

bool Utf16UnitToAnsiExact(char16_t unit, char& out) {
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) {
        out = static_cast<char>(unit);
        return true;
    }
    for (int i = 0; i < 32; ++i) {
        // For a byte b whose entry is 0, AnsiToUtf16 gives the unit b; the second test maps that
        // unit back to b.
        if (kHighControls[i] == unit || (kHighControls[i] == 0 && unit == 0x80 + i)) {
            out = static_cast<char>(0x80 + i);
            return true;
        }
    }
    return false;
}

std::string Utf16ToAnsi(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        // A high surrogate followed by a low one becomes a single '?'. A lone surrogate goes on to
        // Utf16UnitToAnsi and also becomes '?'.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            ++i;
            out += '?';
            continue;
        }
        out += Utf16UnitToAnsi(unit);
    }
    return out;
}

std::u16string AnsiToUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes whose table entry is 0 fall through to the else branch and keep their own value as
        // the unit.
        if (byte >= 0x80 && byte <= 0x9F && kHighControls[byte - 0x80] != 0) {
            out += kHighControls[byte - 0x80];
        } else {
            out += static_cast<char16_t>(byte);
        }
    }
    return out;
}

}  // namespace win

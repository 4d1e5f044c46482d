/*
 * Tests EscapeControlCharacters: control characters, NUL and DEL included, become \xHH with
 * capital hex digits, a byte such as 0xE9 passes unchanged, and the result is cut to maxLength
 * characters, with "..." added only when asked and only when text was cut.
 */
#include "common/LogText.h"

#include <gtest/gtest.h>

namespace {

TEST(EscapeControlCharacters, KeepsATextOnOneLineAndCutsItWhereAsked) {
    const std::string controls = std::string("a\r\nb\tc\x7f") + '\0' + "\x1b" + "\xe9";
    struct Case {
        std::string text;
        size_t maxLength;
        bool markCut;
        std::string expected;
    } cases[] = {
        {controls, std::string::npos, false, "a\\x0D\\x0Ab\\x09c\\x7F\\x00\\x1B\xe9"},
        {"abcdef", 3, false, "abc"},
        {"abcdef", 3, true, "abc..."},
        {"abc", 3, true, "abc"},
        {"\n\n", 1, true, "\\x0A..."},
        {"", 0, true, ""},
    };
    // maxLength counts input characters, not escaped ones: "\n\n" with 1 keeps one newline,
    // written as four characters, then the mark.
    for (const auto& c : cases)
        EXPECT_EQ(vantrell::EscapeControlCharacters(c.text, c.maxLength, c.markCut), c.expected) << c.text;
}

}  // namespace

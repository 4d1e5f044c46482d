/*
 * Checks vantrell::WildcardMatch against a table of pattern, name and expected result. The table
 * covers runs of "*", "?" as exactly one character, case-insensitive comparison, and patterns that
 * must cover the whole name.
 */
#include "common/WildcardMatch.h"

#include <gtest/gtest.h>

namespace {

TEST(WildcardMatch, MatchesWholeNamesWithAnyNumberOfWildcards) {
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    } const cases[] = {
        {"*.*", "readme.txt", true},
        {"*.*", "README", true},  // "*.*" is every file, extension or not
        {"*.*", "", true},
        {"*", "anything at all", true},
        {"a*b*c", "aXbYc", true},
        {"a*b*c", "abc", true},
        {"a*b*c", "aXbYcZ", false},
        {"ab*ba", "aba", false},  // the head and tail may not overlap
        {"ab*ba", "abba", true},
        {"Bad*", "badness", true},  // case does not matter
        {"*.DLL", "x.dll", true},
        {"*.dll", "x.dll.txt", false},
        {"x?.exe", "x1.exe", true},
        {"x?.exe", "x12.exe", false},
        {"x?.exe", "x.exe", false},  // "?" is exactly one character
        {"?a*?", "bab", true},
        {"?a*?", "ba", false},
        {"notepad.exe", "NOTEPAD.EXE", true},
        {"notepad.exe", "notepad.ex", false},
        {"abc.*", "abc", true},
        {"abc.*", "abcd", false},
        {"**", "", true},
        {"*?", "", false},
        {"a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
    };
    // Each failure prints its pattern and name, so a failing row names itself. The last row pairs
    // many stars with a name that has no final b, and it must come back false.
    for (const auto& c : cases)
        EXPECT_EQ(vantrell::WildcardMatch(c.pattern, c.name), c.matches) << c.pattern << " on \"" << c.name << "\"";
}

}  // namespace

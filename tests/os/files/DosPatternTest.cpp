/*
 * Table tests of MatchDosPattern. Matching ignores case, "*.*" takes every name, and a '?' before
 * a dot or at the end may stand for nothing. A trailing ".*" also takes a name without an
 * extension, "*." takes only such names, and an empty pattern matches nothing. The second test
 * guards against star matching that slows down badly on long names.
 */
#include "os/files/internal/DosPattern.h"

#include <gtest/gtest.h>

namespace {

TEST(MatchDosPattern, FollowsTheDosWildcardRules) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"*", "readme", true},
        {"*", "a.b.c", true},
        {"*.*", "readme", true},  // "*.*" is every name, with or without a dot
        {"*.*", "a.txt", true},
        {"*.txt", "a.txt", true},
        {"*.txt", "A.TXT", true},
        {"*.TXT", "notes.old.txt", true},
        {"*.txt", "a.txt.bak", false},
        {"*.txt", "atxt", false},
        {"a?c", "abc", true},
        {"a?c", "ac", false},
        {"a?c", "abbc", false},
        {"x?.exe", "x1.exe", true},
        {"x?.exe", "x.exe", true},  // '?' before a dot may stand for nothing
        {"x?.exe", "x12.exe", false},
        {"a??", "a", true},
        {"a??", "abc", true},
        {"a??", "abcd", false},
        {"?", "a", true},
        {"?", "ab", false},
        {"abc.*", "abc", true},  // ".*" at the end takes a name without an extension
        {"abc.*", "abc.def", true},
        {"abc.*", "abcd", false},
        {"*.", "readme", true},  // "*." takes only names without an extension
        {"*.", "read.me", false},
        {"bad*", "BadApp", true},
        {"bad*", "xbad", false},
        {"*bad*", "my bad app", true},
        {"a*b*c", "axxbyyc", true},
        {"a*b*c", "axxbyy", false},
        {"PROGRA~1", "progra~1", true},
        {"????????.???", "abc.de", true},
        {"", "a", false},
    };
    // The pattern and the name are printed on a failure, so the failing case can be told from the
    // others.
    for (const auto& c : cases) EXPECT_EQ(win::MatchDosPattern(c.pattern, c.name), c.match) << c.pattern << " / " << c.name;
}

// 250 'a's against nine stars and a final 'b' cannot match, but a matcher that tries every split
// between the stars would take a very long time to say so. The test sets no timer, so such
// slowness shows only as a long run.
TEST(MatchDosPattern, ManyStarsOnALongNameStayFast) {
    const std::string name(250, 'a');
    EXPECT_FALSE(win::MatchDosPattern("*a*a*a*a*a*a*a*a*a*b", name));
    // With a trailing star the same name matches.
    EXPECT_TRUE(win::MatchDosPattern("*a*a*a*a*a*a*a*a*a*", name));
}

}  // namespace

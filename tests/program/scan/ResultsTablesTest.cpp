// The results page's tables: location kinds, action names and codes, the ignore-list test.
#include "program/scan/ResultsTables.h"

#include <gtest/gtest.h>

#include "program/modules/modMain.h"
#include "tests/support/TestMachine.h"

namespace {

using namespace vantrell::scan;

// Fields 0 and 51 are both expected to give an empty kind, while several fields share one kind: 13
// and 43 are both "Registry Value", 14 and 42 "Registry Key", and 15 and 49 "Memory".
TEST(ResultsTablesTest, EveryFieldHasTheKindItsFindingsAreRemovedAs) {
    const struct {
        int field;
        const char* kind;
    } cases[] = {{0, ""},          {51, ""},        {1, "File"},         {2, "Folder"},  {11, "File"},
                 {12, "Registry String"}, {13, "Registry Value"}, {43, "Registry Value"}, {14, "Registry Key"},
                 {42, "Registry Key"},    {15, "Memory"},         {49, "Memory"},         {16, "Cookie"},
                 {17, "Registry Default Value"}, {18, "BadHosts"}, {19, "Phishing"},      {20, "ActiveX"},
                 {21, "File"},    {28, "File"},    {29, "Folder"},      {37, "Folder"}, {38, "File"},
                 {39, "Folder"},  {40, "File"},    {41, "Folder"},      {50, "File"}};
    // Each failure also prints the field number, so the row that broke shows in the output.
    for (const auto& c : cases) EXPECT_EQ(GetFieldLocationKind(c.field), c.kind) << c.field;
}

TEST(ResultsTablesTest, ActionNamesAndCodesMatchEachOtherAndTheEnginesEnglishNames) {
    // The machine is made before `lang`, and the language file is written into it only near the
    // end, so the last three expectations need `lang` to see a file written after it was built.
    vantrell::test::TestMachine m;
    std::string language;
    const vantrell::LangMessages lang(language);
    // Threat action 0 is expected to be named "None", and action 5, one past the last row below,
    // to have no name.
    EXPECT_EQ(GetActionName(lang, 0), "None");
    EXPECT_EQ(GetActionName(lang, 5), "");
    const struct {
        int threatAction;
        const char* code;
        const char* name;
    } cases[] = {{1, "0", "Remove"}, {2, "1", "Quarantine"}, {3, "2", "Ignore Once"}, {4, "3", "Always Ignore"}};
    // Each threat action n goes with code n-1 (for example 3 gives "Ignore Once" and code "2"),
    // and the four checks make the name-to-code and code-to-name lookups agree with each other.
    for (const auto& c : cases) {
        EXPECT_EQ(GetActionName(lang, c.threatAction), c.name);
        EXPECT_EQ(GetActionCode(lang, c.name), c.code);
        EXPECT_EQ(ActionCodeText(lang, c.code), c.name);
        EXPECT_EQ(ActionCodeOfEnglish(c.name), c.code);
    }
    // Action names are matched exactly: a lower-case "remove", a trailing space, "None" and the
    // empty text all fall to code "4".
    for (const char* other : {"None", "", "remove", "Remove "}) EXPECT_EQ(GetActionCode(lang, other), "4") << other;
    // A language file with its own words still gives the default actions their codes.
    m.WriteFile("C:\\Program Files\\Vantrell\\English.inf", "[Messages]\r\n57=Entfernen\r\n");
    // Once message 57 is "Entfernen", the English table still gives "Remove" code "0" and code "0"
    // shows the new word, but GetActionCode matches the language's words, so the English "Remove"
    // now gets "4".
    EXPECT_EQ(ActionCodeOfEnglish("Remove"), "0");
    EXPECT_EQ(ActionCodeText(lang, "0"), "Entfernen");
    EXPECT_EQ(GetActionCode(lang, "Remove"), "4");
}

TEST(ResultsTablesTest, RecommendedActionsFollowTheLevel) {
    const struct {
        int level;
        const char* code;
    } cases[] = {{1, "0"}, {2, "0"}, {3, "2"}, {4, "3"}, {0, "4"}, {5, "4"}};
    // Levels 1 and 2 both recommend code "0", level 3 gives "2" and level 4 gives "3", while
    // levels 0 and 5, outside 1 to 4, give "4".
    for (const auto& c : cases) EXPECT_EQ(RecommendedActionCode(c.level), c.code) << c.level;
}

TEST(ResultsTablesTest, TheLeadingCodeIsTheNumberInTheFirstTwoCharacters) {
    // "02 High" gives 2 and " 3x" gives 3, so a leading space or a following letter is accepted,
    // while "-1", "High" and the empty text give no code.
    EXPECT_EQ(LeadingCode("02 High"), 2);
    EXPECT_EQ(LeadingCode("4"), 4);
    EXPECT_EQ(LeadingCode(" 3x"), 3);
    EXPECT_FALSE(LeadingCode("High"));
    EXPECT_FALSE(LeadingCode(""));
    EXPECT_FALSE(LeadingCode("-1"));
}

TEST(ResultsTablesTest, TheIgnoreListMatchesTheNameBeforeCode14IgnoringCase) {
    // Only the part of a list entry before the code-14 character counts, so "Foo\x0eHigh" matches
    // "foo" and "Bar\x0e" matches "BAR". A name that itself holds the separator, or an empty name,
    // matches nothing, even though the list holds an empty entry.
    const std::vector<std::string> list = {"", "TROJAN.X", "Foo\x0eHigh", "Bar\x0e"};
    const struct {
        const char* name;
        bool in;
    } cases[] = {{"Trojan.x", true}, {"foo", true}, {"BAR", true}, {"Foo\x0eHigh", false}, {"", false}, {"Baz", false}};
    for (const auto& c : cases) EXPECT_EQ(IsInIgnoreList(c.name, list), c.in) << c.name;
    // With an empty list, no name is ever ignored.
    EXPECT_FALSE(IsInIgnoreList("Foo", {}));
}

}  // namespace

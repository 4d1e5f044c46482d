/*
 * Checks the ScanEngineFormat helpers that turn scan-result codes into display text. Level and
 * action names come through a LangMessageFn called with a key and the English default.
 * FakeLanguage answers from its map and records each key asked, so tests can check which keys are
 * looked up and in what order, while kEnglish always returns the default. Field numbers map by
 * table to a location class and a kind, and result items are cut down to the part the list shows.
 */
#include "common/ScanEngineFormatters.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace ScanEngineFormat;

// A language file: the texts it holds, and the keys asked for in order.
struct FakeLanguage {
    // A key absent from this map makes the lookup return its default.
    std::map<std::string, std::string> texts;
    // Keys are recorded in the order asked, across every function taken from Lookup, until the
    // list is cleared.
    std::vector<std::string> asked;

    // The returned lambda captures this, so the FakeLanguage must outlive every function taken
    // from it.
    LangMessageFn Lookup() {
        return [this](const std::string& sKey, const std::string& sDefault) {
            asked.push_back(sKey);
            const auto it = texts.find(sKey);
            return it == texts.end() ? sDefault : it->second;
        };
    }
};

// It always answers with the default, so the expected names are the built-in English ones.
const LangMessageFn kEnglish = [](const std::string&, const std::string& sDefault) { return sDefault; };

TEST(GetLevelName, NamesTheFourLevelsAndNothingElse) {
    const struct {
        int code;
        const char* name;
    } cases[] = {{1, "Severe"}, {2, "High"}, {3, "Moderate"}, {4, "Low"},
                 {0, ""},       {5, ""},     {-1, ""},        {32767, ""}};
    // Only 1 to 4 have names; any other code, whether 0, 5, negative or large, gives an empty
    // string.
    for (const auto& c : cases) EXPECT_EQ(GetLevelName(c.code, kEnglish), c.name) << c.code;
}

TEST(GetLevelName, TakesTheLanguageFileText) {
    // It holds texts for keys "69" and "72" only, with nothing asked yet.
    FakeLanguage lang{{{"69", "Schwer"}, {"72", "Niedrig"}}, {}};
    EXPECT_EQ(GetLevelName(1, lang.Lookup()), "Schwer");
    EXPECT_EQ(GetLevelName(4, lang.Lookup()), "Niedrig");
    EXPECT_EQ(GetLevelName(3, lang.Lookup()), "Moderate");
    // Each call asks exactly one key: level 1 asks "69", 4 asks "72" and 3 asks "71". "71" is
    // absent, so level 3 keeps its English name.
    EXPECT_EQ(lang.asked, (std::vector<std::string>{"69", "72", "71"}));
}

TEST(GetRecommendedAction, MapsLevelNamesExactly) {
    const struct {
        const char* level;
        const char* action;
    } cases[] = {
        {"Severe", "Remove"},   {"High", "Remove"}, {"Moderate", "Ignore Once"}, {"Low", "Always Ignore"},
        {"", ""},               {"high", ""},       {"SEVERE", ""},             {"Low ", ""},
        {"Remove", ""},
    };
    // Matching is exact: case and a trailing blank both break it, and an action name is not a
    // level.
    for (const auto& c : cases) EXPECT_EQ(GetRecommendedAction(c.level, kEnglish), c.action) << c.level;
}

TEST(GetRecommendedAction, LooksEachLevelTextUpOnlyWhenItsTurnComes) {
    FakeLanguage lang{{{"71", "Mittel"}, {"59", "Einmal ignorieren"}}, {}};
    EXPECT_EQ(GetRecommendedAction("Mittel", lang.Lookup()), "Einmal ignorieren");
    // The name is compared with each level's text in turn, asking "69", "70" and "71" until
    // "Mittel" matches. Then the action's key "59" is asked and its text returned.
    EXPECT_EQ(lang.asked, (std::vector<std::string>{"69", "70", "71", "59"}));

    // The English name no longer matches once the language file renames the level.
    lang.asked.clear();
    EXPECT_EQ(GetRecommendedAction("Moderate", lang.Lookup()), "");
    // With "71" translated, no level's text equals "Moderate", so all four level keys are asked
    // and the result is empty.
    EXPECT_EQ(lang.asked, (std::vector<std::string>{"69", "70", "71", "72"}));

    lang.asked.clear();
    EXPECT_EQ(GetRecommendedAction("Severe", lang.Lookup()), "Remove");
    // "69" is absent, so level 1 keeps "Severe" and matches at once. Only action key "57" is
    // asked, and its default "Remove" is returned.
    EXPECT_EQ(lang.asked, (std::vector<std::string>{"69", "57"}));
}

// The expected tables, written out per result; every other number in range is "File".
std::string Expected(const std::map<std::string, std::set<int>>& table, int field, int last) {
    // A field outside 1 to last gives "". Otherwise the first entry whose set holds the field
    // wins. The sets here are disjoint, so the map's name order does not change the answer.
    if (field < 1 || field > last) return "";
    for (const auto& [result, fields] : table) {
        if (fields.count(field)) return result;
    }
    return "File";
}

TEST(GetFieldLocationClass, FollowsTheClassTableForEveryField) {
    // The class table is spelled as the function returns it, "CooKie" included.
    const std::map<std::string, std::set<int>> table = {
        {"Folder", {2, 4, 6, 8, 10, 29, 31, 33, 35, 37}},
        {"Registry", {12, 13, 14, 17}},
        {"Memory", {15}},
        {"CooKie", {16}},
        {"BadHosts", {18}},
        {"Phishing", {19}},
        {"ActiveX", {20}},
    };
    // The loop walks -2 to 52, covering numbers below 1 and past 37 as well as the table.
    for (int field = -2; field <= 52; ++field) {
        EXPECT_EQ(GetFieldLocationClass(field), Expected(table, field, 37)) << field;
    }
    // These spot checks outside the loop pin the "CooKie" spelling, and 38 and 50 past the class
    // range.
    EXPECT_EQ(GetFieldLocationClass(16), "CooKie");
    EXPECT_EQ(GetFieldLocationClass(38), "");
    EXPECT_EQ(GetFieldLocationClass(50), "");
}

TEST(GetFieldLocationKind, FollowsTheKindTableForEveryField) {
    // The kind table runs to 44 and splits the class table's "Registry" fields into four kinds.
    const std::map<std::string, std::set<int>> table = {
        {"Folder", {2, 4, 6, 8, 10, 29, 31, 33, 35, 37, 39, 41}},
        {"Registry String", {12}},
        {"Registry Value", {13, 43}},
        {"Registry Key", {14, 42}},
        {"Memory", {15, 44}},
        {"Cookie", {16}},
        {"Registry Default Value", {17}},
        {"BadHosts", {18}},
        {"Phishing", {19}},
        {"ActiveX", {20}},
    };
    // No field past 44 gets a kind.
    for (int field = -2; field <= 52; ++field) {
        EXPECT_EQ(GetFieldLocationKind(field), Expected(table, field, 44)) << field;
    }
    // Fields 45 to 50 are memory and size fields to the results page, but the engine expands none.
    for (int field = 45; field <= 50; ++field) EXPECT_EQ(GetFieldLocationKind(field), "") << field;
    // 38 and 40 are in no set, so their kind is "File", even though 38 has no class.
    EXPECT_EQ(GetFieldLocationKind(38), "File");
    EXPECT_EQ(GetFieldLocationKind(40), "File");
}

TEST(FormatSubItemText, ShowsTheFoundPartForPathClassesAndSpellsOutNameDataPairs) {
    // The byte 0x0E separates the parts of a name/data item, and the cases expect it shown as " =
    // ".
    const std::string sep(1, '\x0E');
    const struct {
        std::string item;
        std::string locationClass;
        std::string shown;
    } cases[] = {
        {"%WIN%\\a.exe|#|C:\\WINDOWS\\a.exe|#|1234", "File", "C:\\WINDOWS\\a.exe"},
        {"%WIN%\\a.exe|#|C:\\WINDOWS\\a.exe|#|1234", "Registry", "%WIN%\\a.exe|#|C:\\WINDOWS\\a.exe|#|1234"},
        {"x.exe|#|C:\\x.exe|#|", "Memory", "C:\\x.exe"},
        {"x.exe|#|C:\\x.exe", "MEMORY", "C:\\x.exe"},
        {"evil|#|C:\\Cookies\\user@evil.txt", "CooKie", "C:\\Cookies\\user@evil.txt"},
        {"dir|#|C:\\Program Files\\Evil", "folder", "C:\\Program Files\\Evil"},
        {"a|#|", "File", ""},
        {"C:\\plain.exe", "Memory", "C:\\plain.exe"},
        {"C:\\plain.exe", "File", "C:\\plain.exe"},
        {"a|#b", "File", "a|#b"},
        {"HKLM\\Software\\Evil" + sep + "Run" + sep + "x", "", "HKLM\\Software\\Evil = Run = x"},
        {"HKLM\\Software\\Evil" + sep + "Run", "Registry", "HKLM\\Software\\Evil = Run"},
        {"v|#|HKCU\\Software\\Evil" + sep + "Name", "File", "HKCU\\Software\\Evil = Name"},
        {"", "File", ""},
    };
    // For a path class, matched in any case ("MEMORY", "folder"), an item split by "|#|" shows its
    // second part: "%WIN%\a.exe|#|C:\WINDOWS\a.exe|#|1234" shows C:\WINDOWS\a.exe, while class
    // Registry shows the item whole. Without a full "|#|" the item shows whole, and "a|#|" shows
    // its empty second part. Separator bytes become " = " for any class, also after the second
    // part is taken.
    for (const auto& c : cases) {
        EXPECT_EQ(FormatSubItemText(c.item, c.locationClass), c.shown) << c.item << " / " << c.locationClass;
    }
}

TEST(GetActionName, NamesCodesZeroToFour) {
    const struct {
        int code;
        const char* name;
    } cases[] = {{0, "None"},        {1, "Remove"}, {2, "Quarantine"}, {3, "Ignore Once"},
                 {4, "Always Ignore"}, {5, ""},     {-1, ""}};
    // Codes 0 to 4 are named, while 5 and -1 give "".
    for (const auto& c : cases) EXPECT_EQ(GetActionName(c.code, kEnglish), c.name) << c.code;

    // "None" is fixed text; the others come from the language file.
    FakeLanguage lang{{{"58", "Quarantaene"}}, {}};
    EXPECT_EQ(GetActionName(0, lang.Lookup()), "None");
    // "None" is produced without any lookup, so nothing is asked.
    EXPECT_TRUE(lang.asked.empty());
    // Code 2 asks key "58" and takes its text.
    EXPECT_EQ(GetActionName(2, lang.Lookup()), "Quarantaene");
}

}  // namespace

// The findings recorder: what AddItem2InfectedList stores, shows, logs and expands.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/ErrorTrap.h"
#include "engine/platform/EngineModuleState.h"
#include "engine/scan/ScanEngine.h"
#include "engine/scan/ScanEngineObject.h"
#include "os/com/ComEvents.h"
#include "os/registry/Registry.h"
#include "tests/engine/scan/ScanEngineFixture.h"
#include "tests/engine/scan/ScanEventRecorder.h"
#include "tests/support/RegistrySteps.h"
#include "tests/support/TestMachine.h"

namespace {

namespace fs = std::filesystem;
using vantrell::DB_THREAT;

// Separator inside registry texts: it splits a key from its value name, and for field 17 the name
// from the data. The child row shows it as "=" and the session log as " = ". For example,
// "...\Bad" + kSep + "Run" becomes "...\Bad=Run" in the row and "...\Bad = Run" in the log.
const std::string kSep(1, '\x0E');

// A definition whose field `field` holds `value` at index 1 (index 0 is the loaded placeholder).
DB_THREAT Definition(const std::string& name, const std::string& level, int field, const std::string& value) {
    // Fields is sized FIELD_TYPE_LAST + 1 so any field number indexes it directly. Every field
    // gets the empty placeholder first, so the pushed value lands at index 1, the index Record
    // always asks for.
    DB_THREAT d;
    d.Name = name;
    d.Level = level;
    d.Desc = name + " description";
    d.type = "01";
    d.Action = "1";
    d.Fields.resize(vantrell::FIELD_TYPE_LAST + 1);
    for (auto& f : d.Fields) f.sValues = {""};
    d.Fields[static_cast<size_t>(field)].sValues.push_back(value);
    return d;
}

// One row of a parent's "Threat" chapter: ItemID equals the ID of the parent row it relates back
// to, and SubItem is the text shown for the finding.
struct Child {
    long ItemID;
    std::string SubItem;
    bool operator==(const Child&) const = default;
};

class FindingsTest : public vantrell::test::ScanPhaseTest {
protected:
    ScanEngine& e() { return engine(); }
    // AddItem2InfectedList looks a definition up by its record number in this module-wide list, so
    // the list must be set before each Record.
    void Define(std::vector<DB_THREAT> defs) { ModuleState().DBThreats = std::move(defs); }
    // Records value 1 of `field` of definition `record`.
    void Record(long record, long field, const std::string& sPath = "") {
        // Infected, iThreat and iItem go by reference. After the call, iThreat holds the index of
        // the Infected record the finding joined, and iItem the finding's index within that
        // field's values.
        e().AddItem2InfectedList(record, field, 1, Infected, iThreat, iItem, sPath);
    }
    // FinishScanSessionLog runs first so that the file read back holds the session's lines.
    std::string Log() {
        e().FinishScanSessionLog();
        return m.ReadFile("C:\\Logs\\Scan Session.txt");
    }
    // The parent rows' Threat_Name, and every child row under each parent's chapter.
    std::vector<std::string> Parents() {
        std::vector<std::string> names;
        auto& rs = e().ResultsRecordset;
        // An empty recordset is both BOF and EOF, so MoveFirst is skipped for it.
        if (rs->IsBOF() && rs->IsEOF()) return names;
        for (rs->MoveFirst(); !rs->IsEOF(); rs->MoveNext())
            names.push_back(rs->Fields("ID").Value().AsText() + " " + rs->Fields("Threat_Name").Value().AsText() + " " +
                            rs->Fields("Level").Value().AsText() + " " +
                            rs->Fields("Recommended_Action").Value().AsText());
        return names;
    }
    // Steps to the parent row by counting MoveNext calls from the first row, then reads that row's
    // "Threat" field as the child recordset.
    std::vector<Child> ChildrenOf(long parentRow) {
        std::vector<Child> children;
        auto& rs = e().ResultsRecordset;
        rs->MoveFirst();
        for (long i = 0; i < parentRow; ++i) rs->MoveNext();
        auto items = rs->Fields("Threat").Value().AsRecordset();
        if (items->IsBOF() && items->IsEOF()) return children;
        for (items->MoveFirst(); !items->IsEOF(); items->MoveNext())
            children.push_back({items->Fields("ItemID").Value().AsLong(), items->Fields("SubItem").Value().AsText()});
        return children;
    }

    // Both are -1 before the first finding, and every Record overwrites both.
    long iThreat = -1;
    std::int16_t iItem = -1;
};

// One stored-text rule: the field found, the definition's value and the caller's found-item text,
// then what Infected stores, what the child row shows and what the log's item line shows.
struct StoredCase {
    const char* name;
    int field;
    std::string value;
    std::string sPath;
    std::string stored;
    std::string subItem;
    std::string itemLine;  // the session log's item line, after the tab
};

class StoredTextTest : public FindingsTest, public ::testing::WithParamInterface<StoredCase> {};

TEST_P(StoredTextTest, TheStoredTextAndTheChildRowFollowTheFirstCaseThatApplies) {
    const StoredCase& c = GetParam();
    Define({Definition("Threat", "02", c.field, c.value)});
    Record(0, c.field, c.sPath);
    ASSERT_EQ(Infected.size(), 1u);
    // Infected's fields hold only recorded texts, never the definition's placeholder, so one
    // finding gives exactly one element.
    ASSERT_EQ(Infected[0].Fields[static_cast<size_t>(c.field)].sValues, std::vector<std::string>{c.stored});
    EXPECT_EQ(ChildrenOf(0), (std::vector<Child>{{0, c.subItem}}));
    EXPECT_NE(Log().find("\r\n\t" + c.itemLine + "\r\n"), std::string::npos);
    EXPECT_TRUE(reported.empty()) << reported.front();
}

// Field 50 with a file, traced: the stored text is value + "|#|" + file, the child row shows the
// file and the log shows the value. Without a file, the child shows "C:\Bad\x.exe", the value cut
// at its first "|". For fields 15 and 16, the child likewise shows only the caller's text and the
// log only the value.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoredTextTest,
    ::testing::Values(
        // 38 to 43: the caller's text, the value never.
        StoredCase{"Field38KeyAndValueName", 38, "HKEY_LOCAL_MACHINE\\Software\\Bad" + kSep + "Run",
                   "HKEY_LOCAL_MACHINE\\Software\\Bad" + kSep + "Run",
                   "HKEY_LOCAL_MACHINE\\Software\\Bad" + kSep + "Run", "HKEY_LOCAL_MACHINE\\Software\\Bad=Run",
                   "HKEY_LOCAL_MACHINE\\Software\\Bad = Run"},
        StoredCase{"Field40FileWildcard", 40, "C:\\Bad\\*.dll", "C:\\Bad\\x.dll", "C:\\Bad\\x.dll", "C:\\Bad\\x.dll",
                   "C:\\Bad\\*.dll"},
        // 50: the value and the file checked; without one, the value and the path before the first "|".
        StoredCase{"Field50PathSizeDigest", 50, "C:\\Bad\\x.exe|1024|abcdef", "C:\\Bad\\X.exe",
                   "C:\\Bad\\x.exe|1024|abcdef|#|C:\\Bad\\X.exe", "C:\\Bad\\X.exe", "C:\\Bad\\x.exe|1024|abcdef"},
        StoredCase{"Field50PathSizeDigestAlone", 50, "C:\\Bad\\x.exe|1024|abcdef", "", "C:\\Bad\\x.exe|1024|abcdef",
                   "C:\\Bad\\x.exe", "C:\\Bad\\x.exe|1024|abcdef"},
        // No found-item text: the value itself.
        StoredCase{"ValueOnlyRegistryValue", 13, "HKEY_CURRENT_USER\\Software\\Bad" + kSep + "Opt", "",
                   "HKEY_CURRENT_USER\\Software\\Bad" + kSep + "Opt", "HKEY_CURRENT_USER\\Software\\Bad=Opt",
                   "HKEY_CURRENT_USER\\Software\\Bad = Opt"},
        // Otherwise the value, the marker and the caller's text.
        StoredCase{"ProcessWithThread", 15, "bad.exe", "C:\\Bad\\bad.exe|#|4242", "bad.exe|#|C:\\Bad\\bad.exe|#|4242",
                   "C:\\Bad\\bad.exe|#|4242", "bad.exe"},
        StoredCase{"Cookie", 16, "tracker", "C:\\Cookies\\user@tracker.txt", "tracker|#|C:\\Cookies\\user@tracker.txt",
                   "C:\\Cookies\\user@tracker.txt", "tracker"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FindingsTest, TheFirstFindingCreatesTheThreatItsRowAndItsHeadingBeforeTheItemLine) {
    Define({Definition("Bad One", "03", 15, "bad.exe")});
    Record(0, 15);
    EXPECT_EQ(iThreat, 0);
    EXPECT_EQ(iItem, 0);
    ASSERT_EQ(Infected.size(), 1u);
    EXPECT_EQ(Infected[0].Name, "Bad One");
    EXPECT_EQ(Infected[0].Desc, "Bad One description");
    EXPECT_EQ(Infected[0].iInfectedLocations, 1);
    // A parent row reads ID, name, level and action. Level "03" shows as "Moderate", and the
    // action text follows the level although Action is "1" everywhere: 01 Remove, 03 Ignore Once,
    // 04 Always Ignore.
    EXPECT_EQ(Parents(), std::vector<std::string>{"0 Bad One Moderate Ignore Once"});
    // The first finding writes three blank lines, the four heading lines and "SubItems detected",
    // then one tab-indented line per item.
    EXPECT_EQ(Log(), "\r\n\r\n\r\n"
                     "Spyware Name: Bad One\r\n"
                     "Spyware Level: Moderate\r\n"
                     "Spyware Description: Bad One description\r\n"
                     "Recommended Action: Ignore Once\r\n"
                     "SubItems detected: \r\n"
                     "\tbad.exe\r\n");
    EXPECT_TRUE(sink->events.empty()) << "the caller raises the found event, not the recorder";
}

// Traced: bad.exe, then bad.exe with a found text, then other.exe from definition 2 all land in
// field 15 of Infected[0], giving iInfectedLocations 3 and iItem 2. Definition 2 shares the name,
// so it joins that record, and its Level "01" replaces the empty one, in the parent row too.
TEST_F(FindingsTest, FindingsOfOneThreatShareItsRecordRowAndHeading) {
    DB_THREAT second = Definition("Bad One", "01", 15, "other.exe");
    Define({Definition("Bad One", "", 15, "bad.exe"), Definition("Else", "04", 14, "HKEY_CURRENT_USER\\Nothing"),
            second});
    Record(0, 15);
    Record(0, 15, "C:\\Bad\\bad.exe|#|");
    EXPECT_EQ(iItem, 1);
    Record(1, 16);  // a field the definition does not hold: nothing stored, still a threat
    Record(2, 15);  // same name, other definition: same record, its texts now
    // iThreat names the record joined, not the newest: it is 0 here although Else became record 1
    // in between.
    EXPECT_EQ(iThreat, 0);
    EXPECT_EQ(iItem, 2);
    ASSERT_EQ(Infected.size(), 2u);
    EXPECT_EQ(Infected[0].iInfectedLocations, 3);
    EXPECT_EQ(Infected[0].Level, "01");
    EXPECT_EQ(Infected[0].Fields[15].sValues,
              (std::vector<std::string>{"bad.exe", "bad.exe|#|C:\\Bad\\bad.exe|#|", "other.exe"}));
    EXPECT_EQ(Parents(), (std::vector<std::string>{"0 Bad One High Remove", "1 Else Low Always Ignore"}));
    // The last finding went in through the newer threat's chapter, related back by its ItemID.
    EXPECT_EQ(ChildrenOf(0), (std::vector<Child>{{0, "bad.exe"}, {0, "C:\\Bad\\bad.exe|#|"}, {0, "other.exe"}}));
    // A finding whose field holds no value still gets one child row, with an empty SubItem.
    EXPECT_EQ(ChildrenOf(1), (std::vector<Child>{{1, ""}}));
    const std::string log = Log();
    // The heading is written once per threat: the first and last "Spyware Name: Bad One" sit at
    // the same position.
    EXPECT_EQ(log.find("Spyware Name: Bad One"), log.rfind("Spyware Name: Bad One"));
}

TEST_F(FindingsTest, ALevelThatIsNotANumberIsLoggedAndLeavesTheLevelEmpty) {
    Define({Definition("Odd", "xx", 15, "odd.exe")});
    Record(0, 15);
    // A level that is not a number leaves both the level and the action text empty, hence the two
    // trailing spaces. The error is reported, yet the finding still counts.
    EXPECT_EQ(Parents(), std::vector<std::string>{"0 Odd  "});
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0], "AddItem2InfectedList: 13 Can not Add Spy item to the infected list: Threat Name:Odd");
    EXPECT_EQ(Infected[0].iInfectedLocations, 1);
}

TEST_F(FindingsTest, WithoutAResultsRecordsetInfectedIsStillFilled) {
    e().ResultsRecordset = nullptr;
    Define({Definition("Bad", "02", 15, "bad.exe")});
    Record(0, 15);
    EXPECT_EQ(Infected[0].Fields[15].sValues, std::vector<std::string>{"bad.exe"});
    EXPECT_FALSE(reported.empty());
    // With no recordset, every trapped error comes from AddItem2InfectedList with number 91, while
    // Infected is filled as usual.
    for (const auto& r : reported) EXPECT_EQ(r.rfind("AddItem2InfectedList: 91 ", 0), 0u) << r;
}

TEST_F(FindingsTest, AFoundFolderIsExpandedIntoEveryEntryOfItsTree) {
    m.WriteFile("C:\\Bad\\a.txt", "a");
    m.WriteFile("C:\\Bad\\Sub\\b.txt", "b");
    fs::create_directories(m.Host("C:\\Empty"));
    Define({Definition("Bad", "02", 29, "C:\\Bad"), Definition("Empty", "02", 31, "C:\\Empty"),
            Definition("Gone", "02", 33, "C:\\Gone")});
    Record(0, 29);
    const auto& subs = Infected[0].tSubItems;
    // C:\Bad yields three sub-items at any depth: the sub-folder typed 29 and both files typed 28.
    ASSERT_EQ(subs.size(), 3u);
    EXPECT_EQ(Infected[0].iNumberOfSubitems, 3);
    std::vector<std::pair<std::string, int>> got;
    for (const auto& s : subs) got.push_back({s.sPath, s.iType});
    // Sorted, since the test does not fix the order in which the tree is walked.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::pair<std::string, int>>{
                       {"C:\\Bad\\Sub", 29}, {"C:\\Bad\\Sub\\b.txt", 28}, {"C:\\Bad\\a.txt", 28}}));
    // One SpyFileFolderFound event per sub-item; the four child rows are the folder plus its three
    // sub-items.
    EXPECT_EQ(sink->events, std::vector<std::string>(3, "SpyFileFolderFound 0 29 0"));
    EXPECT_EQ(ChildrenOf(0).size(), 4u);

    sink->events.clear();
    Record(1, 31);
    Record(2, 33);
    // An empty folder and a missing one add no sub-items and raise no events.
    EXPECT_TRUE(sink->events.empty());
    EXPECT_EQ(Infected[1].iNumberOfSubitems, 0);
    EXPECT_EQ(Infected[2].iNumberOfSubitems, 0);
}

TEST_F(FindingsTest, AFoundKeyIsExpandedIntoItsValuesAndSubKeys) {
    vantrell::test::PutText("HKEY_LOCAL_MACHINE\\Software\\Bad", "Opt", "1");
    vantrell::test::PutText("HKEY_LOCAL_MACHINE\\Software\\Bad\\Sub", "Name", "data");
    Define({Definition("Key", "02", 14, "HKEY_LOCAL_MACHINE\\Software\\Bad")});
    // A key's values come as "key=name", its sub-keys as paths, and the sub-keys' values the same
    // way, all typed 14 with one SpyRegItemFound event each.
    Record(0, 14);
    std::vector<std::string> texts;
    for (const auto& s : Infected[0].tSubItems) {
        texts.push_back(s.sPath);
        EXPECT_EQ(s.iType, 14);
    }
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"HKEY_LOCAL_MACHINE\\Software\\Bad=Opt",
                                               "HKEY_LOCAL_MACHINE\\Software\\Bad\\Sub",
                                               "HKEY_LOCAL_MACHINE\\Software\\Bad\\Sub=Name"}));
    EXPECT_EQ(sink->events, std::vector<std::string>(3, "SpyRegItemFound 0 14 0"));
}

// A place is recorded once for a threat, whichever comes first: the place itself, or a folder or
// key above it whose expansion lists it.
struct OverlapCase {
    const char* name;
    std::vector<std::pair<int, std::string>> found;  // field and value of each definition, in order
    std::vector<std::string> places;                 // every item and sub-item, sorted
    size_t events;                                   // found events the expansions raised
};

class OverlapTest : public FindingsTest, public ::testing::WithParamInterface<OverlapCase> {};

// Folders traced: with the inner one first, Inner is recorded with c.txt (one event), then Outer
// adds only d.txt (one more), two in all. With the outer one first, the expansion lists Inner,
// c.txt and d.txt (three events), and the later Inner finding adds nothing. The key case runs like
// the inner-folder one.
TEST_P(OverlapTest, APlaceFoundTwiceIsRecordedOnce) {
    const OverlapCase& c = GetParam();
    m.WriteFile("C:\\Outer\\Inner\\c.txt", "c");
    m.WriteFile("C:\\Outer\\d.txt", "d");
    vantrell::test::PutText("HKEY_LOCAL_MACHINE\\Software\\Outer", "Opt", "1");
    vantrell::test::PutText("HKEY_LOCAL_MACHINE\\Software\\Outer\\Inner", "Name", "data");
    std::vector<DB_THREAT> defs;
    // Every definition shares the name "Bad", so all findings join one Infected record.
    for (const auto& [field, value] : c.found) defs.push_back(Definition("Bad", "02", field, value));
    Define(defs);
    for (size_t r = 0; r < c.found.size(); ++r) Record(static_cast<long>(r), c.found[r].first);

    ASSERT_EQ(Infected.size(), 1u);
    std::vector<std::string> places;
    // Infected's fields start empty, unlike definitions, so no placeholder "" appears among the
    // places.
    for (const auto& field : Infected[0].Fields)
        for (const auto& stored : field.sValues) places.push_back(stored);
    for (const auto& sub : Infected[0].tSubItems) places.push_back(sub.sPath);
    std::sort(places.begin(), places.end());
    EXPECT_EQ(places, c.places);
    EXPECT_EQ(Infected[0].iNumberOfSubitems, static_cast<int>(Infected[0].tSubItems.size()));
    // Every item and sub-item has its own child row.
    EXPECT_EQ(ChildrenOf(0).size(), places.size());
    EXPECT_EQ(sink->events.size(), c.events);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OverlapTest,
    ::testing::Values(
        OverlapCase{"InnerFolderThenOuter",
                    {{29, "C:\\Outer\\Inner"}, {31, "C:\\Outer"}},
                    {"C:\\Outer", "C:\\Outer\\Inner", "C:\\Outer\\Inner\\c.txt", "C:\\Outer\\d.txt"},
                    2},
        OverlapCase{"OuterFolderThenInner",
                    {{31, "C:\\Outer"}, {29, "C:\\Outer\\Inner"}},
                    {"C:\\Outer", "C:\\Outer\\Inner", "C:\\Outer\\Inner\\c.txt", "C:\\Outer\\d.txt"},
                    3},
        OverlapCase{"InnerKeyThenOuter",
                    {{14, "HKEY_LOCAL_MACHINE\\Software\\Outer\\Inner"}, {14, "HKEY_LOCAL_MACHINE\\Software\\Outer"}},
                    {"HKEY_LOCAL_MACHINE\\Software\\Outer", "HKEY_LOCAL_MACHINE\\Software\\Outer=Opt",
                     "HKEY_LOCAL_MACHINE\\Software\\Outer\\Inner", "HKEY_LOCAL_MACHINE\\Software\\Outer\\Inner=Name"},
                    2}),
    [](const auto& info) { return std::string(info.param.name); });

struct StringKeyCase {
    const char* name;
    std::string sPath;
    size_t subItems;
};

class RegistryStringTest : public FindingsTest, public ::testing::WithParamInterface<StringKeyCase> {};

// With "key|#|", nothing after the marker, the key is expanded into one sub-item. With a value
// name after the marker, or with no marker at all, nothing is expanded.
TEST_P(RegistryStringTest, OnlyAFoundKeyWithoutValueNameIsExpanded) {
    vantrell::test::PutText("HKEY_LOCAL_MACHINE\\Software\\Bad", "Opt", "evil");
    Define({Definition("Str", "02", 12, "evil")});
    Record(0, 12, GetParam().sPath);
    EXPECT_EQ(Infected[0].tSubItems.size(), GetParam().subItems);
    if (GetParam().subItems == 1) {
        EXPECT_EQ(Infected[0].tSubItems[0].sPath, "HKEY_LOCAL_MACHINE\\Software\\Bad=evil");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RegistryStringTest,
                         ::testing::Values(StringKeyCase{"KeyFound", "HKEY_LOCAL_MACHINE\\Software\\Bad|#|", 1},
                                           StringKeyCase{"ValueFound", "HKEY_LOCAL_MACHINE\\Software\\Bad|#|Opt", 0},
                                           StringKeyCase{"TwoParts", "HKEY_LOCAL_MACHINE\\Software\\Bad", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// One registry value named by two fields of a threat (its name, the text its data holds, or an
// entry whose text matched) is one place: recorded once, by the field that found it first.
TEST_F(FindingsTest, ARegistryValueFoundByTwoFieldsIsRecordedOnce) {
    const std::string key = "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
    const struct {
        const char* name;
        int first, second;
        std::string firstPath, secondPath;  // the found entry of field 12
    } cases[] = {
        {"NameThenData", 13, 17, "", ""},
        {"DataThenName", 17, 13, "", ""},
        {"EntryThenName", 12, 13, key + "|#|BPal", ""},
        {"NameThenEntry", 13, 12, "", key + "|#|bpal"},
    };
    // Field 13 holds key and value name, field 17 key, name and data, and field 12 only the data
    // "bpal.exe", which a field-12 finding pairs with a found entry "key|#|name".
    const auto valueOf = [&](int field) {
        return field == 13 ? key + kSep + "BPal" : field == 17 ? key + kSep + "BPal" + kSep + "bpal.exe" : std::string("bpal.exe");
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from no finding, so the second call can only collide with the first.
        Infected.clear();
        iThreat = -1;
        DB_THREAT def = Definition("BPal", "02", c.first, valueOf(c.first));
        def.Fields[static_cast<size_t>(c.second)].sValues.push_back(valueOf(c.second));
        Define({def});
        EXPECT_TRUE(e().AddItem2InfectedList(0, c.first, 1, Infected, iThreat, iItem, c.firstPath));
        // The first call returns true; the second returns false and stores nothing. In
        // "NameThenEntry" the entry names the value "bpal", so the value name is matched without
        // regard to case.
        EXPECT_FALSE(e().AddItem2InfectedList(0, c.second, 1, Infected, iThreat, iItem, c.secondPath));
        ASSERT_EQ(Infected.size(), 1u);
        EXPECT_EQ(Infected[0].Fields[static_cast<size_t>(c.first)].sValues.size(), 1u);
        EXPECT_TRUE(Infected[0].Fields[static_cast<size_t>(c.second)].sValues.empty());
        EXPECT_EQ(Infected[0].iInfectedLocations, 1);
    }
    // Another value of the same key is another place.
    Infected.clear();
    iThreat = -1;
    DB_THREAT def = Definition("BPal", "02", 13, key + kSep + "BPal");
    def.Fields[17].sValues.push_back(key + kSep + "Other" + kSep + "bpal.exe");
    Define({def});
    EXPECT_TRUE(e().AddItem2InfectedList(0, 13, 1, Infected, iThreat, iItem, ""));
    EXPECT_TRUE(e().AddItem2InfectedList(0, 17, 1, Infected, iThreat, iItem, ""));
}

}  // namespace

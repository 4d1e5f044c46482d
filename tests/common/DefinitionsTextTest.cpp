/*
 * Tests reading and writing of the definitions text format: a separator character, two header
 * blocks each preceded by a five-digit length, then records each preceded by a five-digit length
 * and followed by one end character. Helpers build such texts by hand, and ParseFirst runs
 * ParseFirstDefinitionsText on them so each case can check the header tables, the record texts,
 * the value lists of every field and the issues reported. A second file carries records only and
 * is read by ParseSecondDefinitionsText with the separator and highest field taken from a first
 * parse, appending to the same vector. Text made by WriteDefinitionsText is read back into both
 * the vector and the Definitions form, and writes that could not read back must be refused.
 */
#include "common/DefinitionsText.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

using namespace vantrell;

// Header puts this character first in every hand-built text, which is where the parser takes the
// separator from; the writer tests also use a second separator with the high bit set.
constexpr char S = '\x1F';

// Gives n as at least five zero-padded digits, the width of every length in the format: 14 becomes
// "00014", so Rec("abc") is "00003abc\n", where the end character is not counted. The padding only
// widens, so a value above 99999 would come out with six digits.
std::string Len(std::size_t n) {
    char digits[32];
    std::snprintf(digits, sizeof digits, "%05zu", n);
    return digits;
}

// A record as the files hold it: length, text, end-of-record character.
std::string Rec(const std::string& text, char end = '\n') { return Len(text.size()) + text + end; }

// Elements joined by the separator.
std::string Join(std::initializer_list<std::string> parts) {
    // Puts the separator between elements only, so Join({"a", "b"}) has one separator, while an
    // empty element still takes its place: Join({"a", ""}) ends with a separator.
    std::string out;
    bool first = true;
    for (const auto& p : parts) {
        if (!first) out += S;
        out += p;
        first = false;
    }
    return out;
}

// Header with a "field type" table (table 3) whose highest element is `highest`.
std::string Header(int highest = 50, const std::string& block1 = "made by a test") {
    // Each entry is a four-digit code, element number then table number, followed by its name and
    // a separator: "0001record type" is element 0 of table 1 and "0101Spyware" is element 1 of
    // table 1.
    std::string block2 = std::string("0001record type") + S + "0101Spyware" + S;
    char code[16];
    // Element 0 of table 3 is the table's name; the parser takes the table named "field type", in
    // any case, as the field table.
    std::snprintf(code, sizeof code, "%02d03", 0);
    block2 += std::string(code) + "Field Type" + S;
    // Elements 1 to highest give the field table highest + 1 entries, so the default of 50 makes
    // 51 Fields per record and valid field codes 00 to 50.
    for (int e = 1; e <= highest; ++e) {
        std::snprintf(code, sizeof code, "%02d03", e);
        block2 += std::string(code) + "field" + S;
    }
    // Layout: separator, length of block 1, block 1, length of block 2, block 2; block 1 "made by
    // a test" is preceded by "00014".
    return std::string(1, S) + Len(block1.size()) + block1 + Len(block2.size()) + block2;
}

// Builds a record text of seven fixed elements, element 0 "1" then the name, type, level, action
// and description and an empty element 6, followed by the given values as value, code pairs;
// Threat({"v", "13"}) puts "v" in field 13.
std::string Threat(std::initializer_list<std::string> values) {
    std::string text = Join({"1", "Name.One", "01 Spyware", "02 High", "0", "a description", ""});
    // Each value or code gets its own separator in front, so the first one follows the empty
    // element 6 as element 7.
    for (const auto& v : values) text += S + v;
    return text;
}

// Keeps the header, loaded records and result of one first-file parse together so every case can
// check all three.
struct Parsed {
    DefinitionsHeader header;
    std::vector<DB_THREAT> records;
    DefinitionsParseResult result;
};

Parsed ParseFirst(const std::string& text) {
    Parsed p;
    p.result = ParseFirstDefinitionsText(text, p.header, p.records);
    return p;
}

// Only the kinds, in order, so cases can compare the issue list without positions or record
// numbers.
std::vector<DefinitionsIssueKind> Kinds(const DefinitionsParseResult& r) {
    std::vector<DefinitionsIssueKind> kinds;
    for (const auto& i : r.Issues) kinds.push_back(i.Kind);
    return kinds;
}

// Checks the shape every loaded record has: exactly `fields` Fields, each holding an empty value
// at index 0 before any value read from the text, no infected locations and no sub items. The
// ASSERTs return from this helper only, so the calling test goes on.
void ExpectLoadedShape(const std::vector<DB_THREAT>& records, std::size_t fields) {
    for (const auto& r : records) {
        ASSERT_EQ(r.Fields.size(), fields);
        for (const auto& f : r.Fields) {
            ASSERT_FALSE(f.sValues.empty());
            EXPECT_EQ(f.sValues[0], "");
        }
        EXPECT_EQ(r.iInfectedLocations, 0);
        EXPECT_TRUE(r.tSubItems.empty());
    }
}

// Under the default Header, tables 1 and 3 are named, so DefinitionTables holds indices 0 to 3
// with table 0 left empty, and codes 28 and 13 put the two values into FIELD_FILE_PATH_1 and
// FIELD_REG_VALUE.
TEST(DefinitionsText, ReadsHeaderTablesAndRecords) {
    const auto p = ParseFirst(Header() + Rec(Threat({"C:\\x.exe", "28", "HKCU\\Soft\x0EVal", "13"})));
    EXPECT_FALSE(p.result.Stopped);
    EXPECT_TRUE(p.result.Issues.empty());
    EXPECT_EQ(p.header.FieldSeparator, S);
    EXPECT_EQ(p.header.HeaderBlock1, "made by a test");
    ASSERT_EQ(p.header.DefinitionTables.size(), 4u);
    EXPECT_EQ(p.header.DefinitionTables[1].sValues, (std::vector<std::string>{"record type", "Spyware"}));
    EXPECT_TRUE(p.header.DefinitionTables[0].sValues.empty());
    EXPECT_EQ(p.header.FieldTable, 3);
    EXPECT_EQ(p.header.HighestField, 50);
    ASSERT_EQ(p.records.size(), 1u);
    ExpectLoadedShape(p.records, 51);
    const DB_THREAT& r = p.records[0];
    EXPECT_EQ(r.Name, "Name.One");
    EXPECT_EQ(r.type, "01 Spyware");
    EXPECT_EQ(r.Level, "02 High");
    EXPECT_EQ(r.Action, "0");
    EXPECT_EQ(r.Desc, "a description");
    // The leading empty value stays in front of the one read from the text.
    EXPECT_EQ(r.Fields[FIELD_FILE_PATH_1].sValues, (std::vector<std::string>{"", "C:\\x.exe"}));
    EXPECT_EQ(r.Fields[FIELD_REG_VALUE].sValues, (std::vector<std::string>{"", "HKCU\\Soft\x0EVal"}));
}

// Each case parses one record under the default header, with valid codes 00 to 50. A code is two
// digits at the start of its element, so "13xyz" names field 13, while "1", " 1" and "" are
// BadFieldCode; code 51 is FieldOutOfRange; a value left without a code at the end is
// ValueWithoutCode. A rejected pair loses only its own value, and parsing goes on with the next
// pair.
TEST(DefinitionsText, ValuesAndFieldCodes) {
    struct Case {
        const char* what;
        std::string record;
        int field;
        std::vector<std::string> values;
        std::vector<DefinitionsIssueKind> issues;
    } cases[] = {
        {"no element 7", Threat({}), 1, {""}, {}},
        {"texts only, no element 6", Join({"1", "N", "01", "02", "0", "d"}), 1, {""}, {}},
        {"code with more characters names the field", Threat({"v", "13xyz"}), 13, {"", "v"}, {}},
        {"same value twice is kept twice", Threat({"v", "01", "v", "01"}), 1, {"", "v", "v"}, {}},
        {"empty value is kept", Threat({"", "01"}), 1, {"", ""}, {}},
        {"field 0 can be named", Threat({"zero", "00"}), 0, {"", "zero"}, {}},
        {"highest field can be named", Threat({"top", "50"}), 50, {"", "top"}, {}},
        {"value without code is dropped", Threat({"a", "01", "b"}), 1, {"", "a"},
         {DefinitionsIssueKind::ValueWithoutCode}},
        {"one-digit code is dropped", Threat({"a", "1", "b", "01"}), 1, {"", "b"},
         {DefinitionsIssueKind::BadFieldCode}},
        {"code with a blank is dropped", Threat({"a", " 1", "b", "01"}), 1, {"", "b"},
         {DefinitionsIssueKind::BadFieldCode}},
        {"empty code is dropped", Threat({"a", "", "b", "01"}), 1, {"", "b"},
         {DefinitionsIssueKind::BadFieldCode}},
        {"code above the field table is dropped", Threat({"a", "51", "b", "01"}), 1, {"", "b"},
         {DefinitionsIssueKind::FieldOutOfRange}},
    };
    // Every case must load its one record with the full shape, report only record 0 and never stop
    // the file.
    for (const auto& c : cases) {
        const auto p = ParseFirst(Header() + Rec(c.record));
        ASSERT_EQ(p.records.size(), 1u) << c.what;
        ExpectLoadedShape(p.records, 51);
        EXPECT_EQ(p.records[0].Fields[static_cast<std::size_t>(c.field)].sValues, c.values) << c.what;
        EXPECT_EQ(Kinds(p.result), c.issues) << c.what;
        EXPECT_FALSE(p.result.Stopped) << c.what;
        for (const auto& issue : p.result.Issues) {
            EXPECT_EQ(issue.Record, 0) << c.what;
            EXPECT_FALSE(issue.StopsParsing) << c.what;
        }
    }
}

// Rec("") is a record of no elements. Both records report MissingTexts yet still load, with absent
// texts left empty; records count from 0, so the second issue names record 1.
TEST(DefinitionsText, ShortRecordsKeepEmptyTexts) {
    const auto p = ParseFirst(Header() + Rec("") + Rec(Join({"0", "Only.Name", "01"})));
    ASSERT_EQ(p.records.size(), 2u);
    ExpectLoadedShape(p.records, 51);
    EXPECT_EQ(p.records[0].Name, "");
    EXPECT_EQ(p.records[1].Name, "Only.Name");
    EXPECT_EQ(p.records[1].type, "01");
    EXPECT_EQ(p.records[1].Level, "");
    EXPECT_EQ(Kinds(p.result),
              (std::vector<DefinitionsIssueKind>{DefinitionsIssueKind::MissingTexts, DefinitionsIssueKind::MissingTexts}));
    EXPECT_EQ(p.result.Issues[1].Record, 1);
}

// After the last record, one leftover character is passed over as an end character; two or more
// are read as the next record's length, which fails and stops parsing while keeping the two
// records read. A missing final end character is accepted, and a header with no records gives zero
// records without stopping.
TEST(DefinitionsText, EndOfTextRule) {
    const std::string two = Header() + Rec(Threat({"a", "01"})) + Rec(Threat({"b", "01"}));
    struct Case {
        const char* what;
        std::string text;
        std::size_t records;
        bool stopped;
    } cases[] = {
        {"ends with the end-of-record character", two, 2, false},
        {"one stray character after it", two + "x", 2, false},
        {"two stray characters start another record", two + "xy", 2, true},
        {"last record without its end character", two.substr(0, two.size() - 1), 2, false},
        {"header only", Header(), 0, false},
        {"header and one stray character", Header() + "\n", 0, false},
    };
    for (const auto& c : cases) {
        const auto p = ParseFirst(c.text);
        EXPECT_EQ(p.records.size(), c.records) << c.what;
        EXPECT_EQ(p.result.Stopped, c.stopped) << c.what;
        EXPECT_EQ(p.result.RecordsAdded, c.records) << c.what;
    }
}

// Positions count characters from 1 and point at the length that failed: an empty text fails at 1,
// the header length at 2 just after the separator, the block 2 length at 7 after a separator,
// "00000" and an empty block 1, and a record length at the first character after the good text.
// Records read before the failure stay loaded with their values.
TEST(DefinitionsText, BadLengthsStopTheFileAndKeepWhatWasRead) {
    const std::string good = Header() + Rec(Threat({"a", "01"}));
    // Length 99 is well formed but only five characters follow, so this is LengthPastEnd rather
    // than BadLength, still reported at the length's position.
    const std::string block1Past = std::string(1, S) + "00099" + "short";
    struct Case {
        const char* what;
        std::string text;
        std::size_t records;
        DefinitionsIssueKind kind;
        std::size_t position;
    } cases[] = {
        {"empty text", "", 0, DefinitionsIssueKind::NoText, 1},
        {"separator alone", std::string(1, S), 0, DefinitionsIssueKind::BadLength, 2},
        {"header length with a letter", std::string(1, S) + "0000x", 0, DefinitionsIssueKind::BadLength, 2},
        {"header length with a blank", std::string(1, S) + " 0000", 0, DefinitionsIssueKind::BadLength, 2},
        {"negative header length", std::string(1, S) + "-0001", 0, DefinitionsIssueKind::BadLength, 2},
        {"header block past the end", block1Past, 0, DefinitionsIssueKind::LengthPastEnd, 2},
        {"block 2 length cut", std::string(1, S) + "00000" + "000", 0, DefinitionsIssueKind::BadLength, 7},
        {"record length not digits", good + "12a45xxxxxxxxxxxx", 1, DefinitionsIssueKind::BadLength, good.size() + 1},
        {"record past the end", good + "00100short", 1, DefinitionsIssueKind::LengthPastEnd, good.size() + 1},
        {"record length cut by the end", good + "001", 1, DefinitionsIssueKind::BadLength, good.size() + 1},
        {"huge record length", good + "99999" + std::string(50, 'x'), 1, DefinitionsIssueKind::LengthPastEnd,
         good.size() + 1},
    };
    for (const auto& c : cases) {
        const auto p = ParseFirst(c.text);
        EXPECT_TRUE(p.result.Stopped) << c.what;
        EXPECT_EQ(p.records.size(), c.records) << c.what;
        ASSERT_FALSE(p.result.Issues.empty()) << c.what;
        const auto& last = p.result.Issues.back();
        EXPECT_EQ(last.Kind, c.kind) << c.what;
        EXPECT_TRUE(last.StopsParsing) << c.what;
        EXPECT_EQ(last.Position, c.position) << c.what;
        // The position number is also part of the issue's text.
        EXPECT_NE(last.Describe().find("position " + std::to_string(c.position)), std::string::npos) << c.what;
        // The one good record keeps both its leading empty value and "a" in field 1.
        if (c.records == 1) {
            EXPECT_EQ(p.records[0].Fields[1].sValues.size(), 2u) << c.what;
        }
    }
}

// An empty block 1 ("00000") ahead of the given block 2, so header tests control the table entries
// alone.
std::string WithBlock2(const std::string& block2) {
    return std::string(1, S) + "00000" + Len(block2.size()) + block2;
}

TEST(DefinitionsText, HeaderEntries) {
    // Short numbers read as padded to four digits; a name that begins with a digit joins the number.
    const auto p = ParseFirst(WithBlock2(Join({"0001Field TYPE", "0101one", "3", "0203x0203y", "01032nd", "1"})));
    const auto& tables = p.header.DefinitionTables;
    ASSERT_EQ(tables.size(), 4u);
    EXPECT_EQ(tables[1].sValues, (std::vector<std::string>{"Field TYPE", "one"}));
    // "3" is element 0 of table 3; the code is taken out of a name wherever it stands.
    EXPECT_EQ(tables[3].sValues, (std::vector<std::string>{"3", "", "xy"}));
    // Table 1 is the field table because its element 0 matches "field type" without regard to
    // case, and its last element is 1, which becomes HighestField.
    EXPECT_EQ(p.header.FieldTable, 1);
    EXPECT_EQ(p.header.HighestField, 1);
    // "01032nd" reads as element 10 of table 32, which has not been started; the last "1" is not
    // an entry at all.
    EXPECT_EQ(Kinds(p.result), (std::vector<DefinitionsIssueKind>{DefinitionsIssueKind::TableNotStarted}));
    EXPECT_FALSE(p.result.Stopped);

    // The trailing "" is the empty element after the final separator and adds no entry.
    const auto q = ParseFirst(WithBlock2(Join({"0003third", "0103x0103y", "0203", "0001first", "0003field type", ""})));
    // Element 0 of table 1 resizes the tables to 0..1, dropping table 3; it starts again empty.
    ASSERT_EQ(q.header.DefinitionTables.size(), 4u);
    EXPECT_EQ(q.header.DefinitionTables[1].sValues, (std::vector<std::string>{"first"}));
    EXPECT_EQ(q.header.DefinitionTables[3].sValues, (std::vector<std::string>{"field type"}));
    // Table 3 is named "field type" again but holds only element 0, so HighestField is 0.
    EXPECT_EQ(q.header.HighestField, 0);
}

TEST(DefinitionsText, FieldTableChoice) {
    // The last table named "field type", without regard to case, fixes the size of every Fields.
    auto p = ParseFirst(WithBlock2(Join({"0001field type", "0101a", "0201b", "0002FIELD TYPE", "0102c", ""})) +
                        Rec(Threat({"v", "01", "w", "02"})));
    // Table 2's name is the later match and wins over table 1; its elements 0 and 1 give two
    // Fields, so "v" under code 01 loads and "w" under 02 is FieldOutOfRange.
    EXPECT_EQ(p.header.FieldTable, 2);
    ASSERT_EQ(p.records.size(), 1u);
    ExpectLoadedShape(p.records, 2);
    EXPECT_EQ(p.records[0].Fields[1].sValues, (std::vector<std::string>{"", "v"}));
    EXPECT_EQ(Kinds(p.result), (std::vector<DefinitionsIssueKind>{DefinitionsIssueKind::FieldOutOfRange}));

    // With no table named "field type", FieldTable is -1 and NoFieldTable is reported; each record
    // still gets one Field, so code 00 loads and 01 is out of range.
    p = ParseFirst(WithBlock2(Join({"0001level", ""})) + Rec(Threat({"v", "00", "w", "01"})));
    EXPECT_EQ(p.header.FieldTable, -1);
    ExpectLoadedShape(p.records, 1);
    EXPECT_EQ(p.records[0].Fields[0].sValues, (std::vector<std::string>{"", "v"}));
    EXPECT_EQ(Kinds(p.result), (std::vector<DefinitionsIssueKind>{DefinitionsIssueKind::NoFieldTable,
                                                                  DefinitionsIssueKind::FieldOutOfRange}));
}

// Header(20) gives 21 Fields, so code 20 loads and 21 is out of range. Issues of the second file
// number records after those already in the vector, here 1 and 2 rather than 0 and 1, and the
// second record's short text reports an issue but still loads.
TEST(DefinitionsText, SecondFileAppendsUnderTheFirstFilesRules) {
    auto p = ParseFirst(Header(20) + Rec(Threat({"a", "01"})));
    const std::string second = Rec(Threat({"b", "20", "c", "21"})) + Rec(Join({"", "Second.Two"}));
    const auto r = ParseSecondDefinitionsText(second, p.header.FieldSeparator, p.header.HighestField, p.records);
    ASSERT_EQ(p.records.size(), 3u);
    ExpectLoadedShape(p.records, 21);
    EXPECT_EQ(r.RecordsAdded, 2u);
    EXPECT_EQ(p.records[1].Fields[20].sValues, (std::vector<std::string>{"", "b"}));
    EXPECT_EQ(p.records[2].Name, "Second.Two");
    ASSERT_EQ(r.Issues.size(), 2u);
    EXPECT_EQ(r.Issues[0].Kind, DefinitionsIssueKind::FieldOutOfRange);
    EXPECT_EQ(r.Issues[0].Record, 1);
    EXPECT_EQ(r.Issues[1].Record, 2);

    std::vector<DB_THREAT> none;
    // The end-of-text rule holds here too: an empty text or one stray character adds nothing and
    // does not stop.
    EXPECT_FALSE(ParseSecondDefinitionsText("", S, 50, none).Stopped);
    EXPECT_FALSE(ParseSecondDefinitionsText("x", S, 50, none).Stopped);
    EXPECT_TRUE(none.empty());
}

// Builds a record as a parse would load it: 51 Fields each starting with an empty value, then the
// given values appended in order, so a field named twice holds both.
DB_THREAT Definition(const std::string& name, std::initializer_list<std::pair<int, std::string>> values) {
    DB_THREAT t;
    t.Name = name;
    t.type = "02 Adware";
    t.Level = "03 Moderate";
    t.Action = "2";
    t.Desc = "made up";
    // Each Field starts with one empty value, as parsing leaves it, so compared Fields match index
    // for index.
    t.Fields.assign(51, SINGLE_STRUCT{{""}});
    for (const auto& [field, value] : values) t.Fields[static_cast<std::size_t>(field)].sValues.push_back(value);
    return t;
}

// Table 1 has an empty element, table 3 names the field table with elements 0 to 50, and record
// One holds a repeated value, an empty value for field 0 and a value holding '|'; all must read
// back unchanged with no issues.
TEST(DefinitionsText, WriterRoundTrips) {
    DefinitionsTextFile file;
    file.HeaderBlock1 = "header one";
    file.DefinitionTables.resize(4);
    file.DefinitionTables[1].sValues = {"level", "Severe", "", "Moderate"};
    file.DefinitionTables[3].sValues.assign(51, "a field");
    file.DefinitionTables[3].sValues[0] = "field type";
    file.Records = {Definition("One", {{1, "a.exe"}, {1, "a.exe"}, {13, "K\x0EV"}, {50, "p|1|d"}, {0, ""}}),
                    Definition("Two", {}), Definition("", {{49, "1\x0E" "2"}})};

    std::string text, error;
    ASSERT_TRUE(WriteDefinitionsText(file, text, error)) << error;
    Parsed p = ParseFirst(text);
    EXPECT_TRUE(p.result.Issues.empty());
    EXPECT_EQ(p.header.HeaderBlock1, "header one");
    ASSERT_EQ(p.header.DefinitionTables.size(), 4u);
    EXPECT_EQ(p.header.DefinitionTables[1].sValues, file.DefinitionTables[1].sValues);
    ASSERT_EQ(p.records.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(p.records[i].Name, file.Records[i].Name);
        EXPECT_EQ(p.records[i].Desc, file.Records[i].Desc);
        for (std::size_t n = 0; n < 51; ++n) EXPECT_EQ(p.records[i].Fields[n].sValues, file.Records[i].Fields[n].sValues);
    }

    // With First false the writer emits records only, which ParseSecondDefinitionsText appends
    // after the three records, under highest field 50 taken from the first file's field table.
    DefinitionsTextFile second;
    second.First = false;
    second.Records = {Definition("Three", {{40, "%SYS%\\*.dll"}})};
    ASSERT_TRUE(WriteDefinitionsText(second, text, error)) << error;
    const auto r = ParseSecondDefinitionsText(text, S, 50, p.records);
    EXPECT_TRUE(r.Issues.empty());
    ASSERT_EQ(p.records.size(), 4u);
    EXPECT_EQ(p.records[3].Fields[40].sValues, (std::vector<std::string>{"", "%SYS%\\*.dll"}));
}

// Elements of every length from none to past two blocks of sixteen, so that separators fall on
// each place of a block, at a record's first and last character and in runs; under a separator
// with the high bit set too. Both forms read back what was written.
TEST(DefinitionsText, ElementsOfEveryLengthSplitWhereverTheSeparatorFalls) {
    // The second separator has its high bit set, so it is negative wherever char is signed.
    for (const char separator : {S, '\xF5'}) {
        DefinitionsTextFile file;
        file.FieldSeparator = separator;
        file.DefinitionTables.resize(4);
        file.DefinitionTables[3].sValues.assign(51, "a field");
        file.DefinitionTables[3].sValues[0] = "field type";
        // Lengths 0 to 40 give names of that many characters, descriptions of length % 17
        // characters and three values of (length + 7v) % 41 characters in fields 1 + (length + v)
        // % 50; length 40 puts 40, 6 and 13 characters into fields 41, 42 and 43.
        for (std::size_t length = 0; length <= 40; ++length) {
            DB_THREAT t = Definition(std::string(length, 'n'), {});
            t.Desc.assign(length % 17, 'd');
            for (std::size_t v = 0; v < 3; ++v) {
                const std::string value((length + v * 7) % 41, static_cast<char>('a' + v));
                t.Fields[1 + (length + v) % 50].sValues.push_back(value);
            }
            // An empty last value ends each record's text on a separator.
            t.Fields[50].sValues.push_back("");
            file.Records.push_back(t);
        }
        // A last record with an empty name and no values.
        file.Records.push_back(Definition("", {}));

        std::string text, error;
        ASSERT_TRUE(WriteDefinitionsText(file, text, error)) << error;
        Parsed p = ParseFirst(text);
        // The same text parsed into the Definitions form must give the same records through size()
        // and Record(i).
        Definitions compact;
        DefinitionsHeader header;
        const auto compactResult = ParseFirstDefinitionsText(text, header, compact);
        EXPECT_TRUE(p.result.Issues.empty());
        EXPECT_TRUE(compactResult.Issues.empty());
        ASSERT_EQ(p.records.size(), file.Records.size());
        ASSERT_EQ(compact.size(), file.Records.size());
        for (std::size_t i = 0; i < file.Records.size(); ++i) {
            const DB_THREAT& want = file.Records[i];
            for (const DB_THREAT& got : {p.records[i], compact.Record(i)}) {
                EXPECT_EQ(got.Name, want.Name) << i;
                EXPECT_EQ(got.type, want.type) << i;
                EXPECT_EQ(got.Action, want.Action) << i;
                EXPECT_EQ(got.Desc, want.Desc) << i;
                ASSERT_EQ(got.Fields.size(), 51u) << i;
                for (std::size_t n = 0; n < 51; ++n)
                    EXPECT_EQ(got.Fields[n].sValues, want.Fields[n].sValues) << i << " " << n;
            }
        }
    }
}

// A refused write returns false, gives a nonempty error and leaves the output text empty even when
// it held text before. Each case breaks a limit of the format: a separator inside an element would
// split it, five-digit lengths cap records and header blocks at 99999 characters, two-digit codes
// cap fields at 99, and a table name that begins with a digit or holds a code would read back with
// a different code or name.
TEST(DefinitionsText, WriterRefusesWhatWouldNotReadBack) {
    struct Case {
        const char* what;
        DefinitionsTextFile file;
    };
    auto withRecord = [](DB_THREAT t) {
        DefinitionsTextFile f;
        f.Records.push_back(std::move(t));
        return f;
    };
    auto withTable = [](std::vector<std::string> values) {
        DefinitionsTextFile f;
        f.DefinitionTables.resize(2);
        f.DefinitionTables[1].sValues = std::move(values);
        return f;
    };
    DB_THREAT wide = Definition("Wide", {});
    // Resizing to 101 Fields makes field 100 exist, one past what a two-digit code can name.
    wide.Fields.resize(101, SINGLE_STRUCT{{""}});
    wide.Fields[100].sValues.push_back("x");
    DefinitionsTextFile longHeader;
    longHeader.HeaderBlock1.assign(100000, 'h');
    Case cases[] = {
        {"separator in a name", withRecord(Definition(std::string("a") + S + "b", {}))},
        {"separator in a value", withRecord(Definition("A", {{1, std::string("x") + S}}))},
        {"record above 99999 characters", withRecord(Definition("A", {{1, std::string(100000, 'v')}}))},
        {"field above 99", withRecord(wide)},
        {"table name beginning with a digit", withTable({"2nd table"})},
        {"table name holding its code", withTable({"x0001"})},
        {"header block above 99999 characters", longHeader},
    };
    for (const auto& c : cases) {
        std::string text = "stale", error;
        EXPECT_FALSE(WriteDefinitionsText(c.file, text, error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_TRUE(text.empty()) << c.what;
    }
}

}  // namespace

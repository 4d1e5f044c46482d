#include "common/Definitions.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/DefinitionsText.h"

namespace {

using vantrell::DB_THREAT;
using vantrell::Definitions;
using Values = std::vector<std::string>;

DB_THREAT Record(const std::string& name, size_t fields) {
    DB_THREAT t;
    t.Name = name;
    t.type = "01 Spyware";
    t.Level = "02 High";
    t.Action = "Remove";
    t.Desc = "About " + name;
    t.Fields.assign(fields, vantrell::SINGLE_STRUCT{{""}});
    return t;
}

void ExpectSame(const Definitions& definitions, const std::vector<DB_THREAT>& records) {
    ASSERT_EQ(definitions.size(), records.size());
    for (size_t r = 0; r < records.size(); ++r) {
        const DB_THREAT back = definitions.Record(r);
        EXPECT_EQ(back.Name, records[r].Name);
        EXPECT_EQ(back.type, records[r].type);
        EXPECT_EQ(back.Level, records[r].Level);
        EXPECT_EQ(back.Action, records[r].Action);
        EXPECT_EQ(back.Desc, records[r].Desc);
        ASSERT_EQ(back.Fields.size(), records[r].Fields.size()) << r;
        EXPECT_EQ(definitions.FieldCount(r), records[r].Fields.size());
        for (size_t f = 0; f < back.Fields.size(); ++f) {
            EXPECT_EQ(back.Fields[f].sValues, records[r].Fields[f].sValues) << r << " " << f;
            EXPECT_EQ(definitions.Values(r, f).size(), records[r].Fields[f].sValues.size());
            // A field holding the empty placeholder alone is the one not listed.
            if (f < 64) {
                EXPECT_EQ((definitions.ListedFields(r) >> f & 1) != 0, records[r].Fields[f].sValues != Values{""})
                    << r << " " << f;
            }
        }
        EXPECT_TRUE(definitions.Values(r, back.Fields.size()).empty()) << "no field past the last";
    }
}

// The compact form gives back every record exactly as it was given: seeded fields, fields with no
// element at all, a non-empty element 0, records of different field counts, empty texts.
TEST(DefinitionsTest, KeepsEveryRecordAsGiven) {
    std::vector<DB_THREAT> records;
    records.push_back(Record("First", 51));
    records.back().Fields[1].sValues.push_back("a.exe");
    records.back().Fields[1].sValues.push_back("");
    records.back().Fields[50].sValues.push_back("C:\\x|1|abc");
    records.push_back(Record("", 3));
    records.back().Desc.clear();
    records.back().Fields[2].sValues.clear();
    records.back().Fields[0].sValues = {"not empty"};
    records.push_back(Record("None", 0));
    records.push_back(Record("Same", 51));
    records.back().Fields[1].sValues.push_back("a.exe");
    const Definitions definitions(records);
    ExpectSame(definitions, records);
    ExpectSame(Definitions(definitions.Records()), records);
    const Definitions copy = definitions;
    ExpectSame(copy, records);
}

// A rewritten value is seen by every reader and drops the indexes made from the old values.
TEST(DefinitionsTest, ARewrittenValueIsSeenAndDropsTheIndexes) {
    std::vector<DB_THREAT> records = {Record("A", 51), Record("B", 51)};
    records[0].Fields[14].sValues.push_back("HKLM\\Software\\Evil\\");
    Definitions definitions(records);
    int built = 0;
    const auto firstValue = [&](const Definitions& d) {
        ++built;
        return std::string(d.Values(0, 14)[1]);
    };
    EXPECT_EQ(*definitions.IndexOf<std::string>(firstValue), "HKLM\\Software\\Evil\\");
    EXPECT_EQ(*definitions.IndexOf<std::string>(firstValue), "HKLM\\Software\\Evil\\");
    EXPECT_EQ(built, 1) << "an index is made once";

    definitions.SetValue(0, 14, 1, "HKEY_LOCAL_MACHINE\\Software\\Evil");
    EXPECT_EQ(*definitions.IndexOf<std::string>(firstValue), "HKEY_LOCAL_MACHINE\\Software\\Evil");
    EXPECT_EQ(built, 2);
    // A field that held only its placeholder can be written too.
    definitions.SetValue(1, 7, 0, "zero");
    records[0].Fields[14].sValues[1] = "HKEY_LOCAL_MACHINE\\Software\\Evil";
    records[1].Fields[7].sValues[0] = "zero";
    ExpectSame(definitions, records);
    EXPECT_THROW(definitions.SetValue(0, 51, 0, "x"), std::out_of_range);
    EXPECT_THROW(definitions.SetValue(0, 14, 2, "x"), std::out_of_range);
}

// The loader's parse into the compact form reads the same records as the parse into whole ones.
TEST(DefinitionsTest, ParsingIntoTheCompactFormReadsTheSameRecords) {
    vantrell::DefinitionsTextFile file;
    file.DefinitionTables.resize(4);
    file.DefinitionTables[3].sValues.assign(21, "field");
    file.DefinitionTables[3].sValues[0] = "field type";
    for (int r = 0; r < 50; ++r) {
        DB_THREAT t = Record("Threat " + std::to_string(r), 21);
        for (int v = 0; v < r % 6; ++v) t.Fields[static_cast<size_t>(1 + (r + v) % 20)].sValues.push_back("v" + std::to_string(v));
        file.Records.push_back(t);
    }
    std::string text, error;
    ASSERT_TRUE(vantrell::WriteDefinitionsText(file, text, error)) << error;
    // A cut record at the end: both read the records before it and note the same issue.
    text += "00099abc";
    vantrell::DefinitionsHeader header;
    std::vector<DB_THREAT> whole;
    const auto wholeResult = vantrell::ParseFirstDefinitionsText(text, header, whole);
    // The same whatever size the second file's text is said to have: room reserved ahead is
    // room only.
    for (const size_t secondTextBytes : {size_t{0}, text.size(), size_t{1} << 20}) {
        Definitions compact;
        const auto compactResult = vantrell::ParseFirstDefinitionsText(text, header, compact, secondTextBytes);
        EXPECT_EQ(compactResult.RecordsAdded, wholeResult.RecordsAdded);
        ASSERT_EQ(compactResult.Issues.size(), wholeResult.Issues.size());
        for (size_t i = 0; i < wholeResult.Issues.size(); ++i)
            EXPECT_EQ(compactResult.Issues[i].Describe(), wholeResult.Issues[i].Describe());
        ExpectSame(compact, whole);
    }
}

// Records whose values come in any order of fields, as a hand-made file may hold them: the compact
// form groups each field's values in the order read, as the whole records do.
TEST(DefinitionsTest, ValuesInAnyOrderOfFieldsReadTheSameInBothForms) {
    vantrell::DefinitionsTextFile file;
    file.DefinitionTables.resize(4);
    file.DefinitionTables[3].sValues.assign(21, "field");
    file.DefinitionTables[3].sValues[0] = "field type";
    std::string text, error;
    ASSERT_TRUE(vantrell::WriteDefinitionsText(file, text, error)) << error;
    const char s = file.FieldSeparator;
    const std::vector<std::string> valueLists[] = {
        {},                                                  // no values
        {"b", "02", "a", "01"},                              // fields backwards
        {"x1", "05", "y", "01", "x2", "05", "z", "03", "x3", "05"},  // one field interleaved with others
        {"", "04", "later", "02", "", "04"},                 // empty values
        {"top", "20", "zero", "00", "mid", "10", "low", "01"},  // highest and lowest fields
        {"dropped", "21", "kept", "03", "bad", "x1", "again", "03"},  // codes dropped in between
        {"a", "01", "b", "01", "c", "02"},                   // already in order
    };
    for (std::size_t r = 0; r < std::size(valueLists); ++r) {
        std::string body = std::to_string(r + 1);
        for (const char* part : {"Name", "01 Spyware", "02 High", "1", "desc", ""}) body += s + std::string(part);
        for (const auto& v : valueLists[r]) body += s + v;
        char length[8];
        std::snprintf(length, sizeof length, "%05zu", body.size());
        text += length + body + '\n';
    }
    vantrell::DefinitionsHeader header;
    std::vector<DB_THREAT> whole;
    vantrell::ParseFirstDefinitionsText(text, header, whole);
    Definitions compact;
    vantrell::ParseFirstDefinitionsText(text, header, compact);
    ASSERT_EQ(whole.size(), std::size(valueLists));
    EXPECT_EQ(whole[2].Fields[5].sValues, (Values{"", "x1", "x2", "x3"}));
    ExpectSame(compact, whole);
}

// An index built ahead: the first value of field 14 of the first record, and the thread it was
// made on.
struct FirstValue {
    std::string value;
    std::thread::id madeOn;
};

std::vector<DB_THREAT> Evil(const std::string& key) {
    std::vector<DB_THREAT> records = {Record("A", 51), Record("B", 51)};
    records[0].Fields[14].sValues.push_back(key);
    return records;
}

// The index built ahead is the one IndexOf hands out, made once and on a thread of its own.
TEST(DefinitionsTest, AnIndexBuiltAheadIsTheOneTakenAndIsMadeOnce) {
    const Definitions definitions(Evil("HKLM\\Evil"));
    std::atomic<int> built{0};
    const auto build = [&](const Definitions& d, const std::atomic<bool>&) {
        ++built;
        return FirstValue{std::string(d.Values(0, 14)[1]), std::this_thread::get_id()};
    };
    definitions.BuildAhead<FirstValue>(build);
    definitions.BuildAhead<FirstValue>(build);
    const auto notHere = [](const Definitions&) -> FirstValue {
        ADD_FAILURE() << "built again in place";
        return {};
    };
    const auto index = definitions.IndexOf<FirstValue>(notHere);
    EXPECT_EQ(index->value, "HKLM\\Evil");
    EXPECT_NE(index->madeOn, std::this_thread::get_id());
    EXPECT_EQ(definitions.IndexOf<FirstValue>(notHere), index);
    definitions.BuildAhead<FirstValue>(build);
    definitions.DropAhead();
    EXPECT_EQ(built, 1) << "an index made already is not built ahead again";
}

// Whatever changes the definitions, or ends them, while a build ahead runs waits until that
// build has given up, and the next index is made from the definitions as they are now.
TEST(DefinitionsTest, AChangeWhileABuildAheadRunsStopsItFirstAndTheNextIndexIsMadeAfresh) {
    struct Case {
        const char* what;
        std::function<void(std::optional<Definitions>&)> change;
        const char* after;  // the first value of field 14 then
    } const cases[] = {
        {"a stop", [](std::optional<Definitions>& d) { d->DropAhead(); }, "HKLM\\Evil"},
        {"a rewritten value", [](std::optional<Definitions>& d) { d->SetValue(0, 14, 1, "HKCU\\Evil"); },
         "HKCU\\Evil"},
        {"a written placeholder", [](std::optional<Definitions>& d) { d->SetValue(1, 3, 0, "x"); }, "HKLM\\Evil"},
        {"an added record", [](std::optional<Definitions>& d) { d->Append(Record("C", 51)); }, "HKLM\\Evil"},
        {"room reserved", [](std::optional<Definitions>& d) { d->Reserve({1 << 10, 1 << 12, 1 << 14, 1 << 20}); },
         "HKLM\\Evil"},
        {"definitions loaded over them", [](std::optional<Definitions>& d) { *d = Definitions(Evil("HKU\\Evil")); },
         "HKU\\Evil"},
        {"a copy over them", [](std::optional<Definitions>& d) {
             const Definitions other(Evil("HKCR\\Evil"));
             *d = other;
         }, "HKCR\\Evil"},
        {"a move out of them and back", [](std::optional<Definitions>& d) {
             Definitions moved(std::move(*d));
             *d = std::move(moved);
         }, "HKLM\\Evil"},
        {"their end", [](std::optional<Definitions>& d) { d.reset(); }, nullptr},
    };
    for (const Case& c : cases) {
        std::optional<Definitions> definitions(Evil("HKLM\\Evil"));
        std::atomic<bool> started{false}, finished{false};
        definitions->BuildAhead<FirstValue>([&](const Definitions& d, const std::atomic<bool>& cancelled) {
            started = true;
            while (!cancelled) std::this_thread::yield();
            // Still safe to read: nothing changes before the build has returned.
            FirstValue made{std::string(d.Values(0, 14)[1]), std::this_thread::get_id()};
            finished = true;
            return made;
        });
        while (!started) std::this_thread::yield();
        c.change(definitions);
        EXPECT_TRUE(finished) << c.what;
        if (c.after == nullptr) continue;
        const auto index = definitions->IndexOf<FirstValue>([](const Definitions& d) {
            return FirstValue{std::string(d.Values(0, 14)[1]), std::this_thread::get_id()};
        });
        EXPECT_EQ(index->value, c.after) << c.what;
        EXPECT_EQ(index->madeOn, std::this_thread::get_id()) << c.what << ": the dropped build is not used";
    }
}

// A build that yields between its steps learns from the generation whether the definitions it reads
// changed meanwhile: every change moves it, and no two sets of definitions share one.
TEST(DefinitionsTest, EveryChangeAndEveryOtherSetOfDefinitionsHasAGenerationOfItsOwn) {
    struct Case {
        const char* what;
        std::function<void(Definitions&)> change;
    } const cases[] = {
        {"a rewritten value", [](Definitions& d) { d.SetValue(0, 14, 1, "HKCU\\Evil"); }},
        {"an added record", [](Definitions& d) { d.Append(Record("C", 51)); }},
        {"definitions loaded over them", [](Definitions& d) { d = Definitions(Evil("HKU\\Evil")); }},
        {"a copy over them", [](Definitions& d) {
             const Definitions other(Evil("HKCR\\Evil"));
             d = other;
         }},
        {"a move out of them and back", [](Definitions& d) {
             Definitions moved(std::move(d));
             d = std::move(moved);
         }},
        {"a clear", [](Definitions& d) { d.clear(); }},
    };
    for (const Case& c : cases) {
        Definitions definitions(Evil("HKLM\\Evil"));
        const Definitions copy(definitions);
        EXPECT_NE(copy.Generation(), definitions.Generation()) << c.what;
        const auto before = definitions.Generation();
        EXPECT_EQ(definitions.Generation(), before) << c.what << ": reading changes nothing";
        c.change(definitions);
        EXPECT_NE(definitions.Generation(), before) << c.what;
        EXPECT_NE(definitions.Generation(), copy.Generation()) << c.what;
    }
}

// A build whose definitions were reloaded while it yielded is not kept as theirs: IndexOf throws,
// and the next use builds the index from the definitions as they are now.
TEST(DefinitionsTest, AnIndexWhoseDefinitionsChangedDuringItsBuildIsNotKept) {
    Definitions definitions(Evil("HKLM\\Evil"));
    const auto firstValue = [](const Definitions& d) { return std::string(d.Values(0, 14)[1]); };
    EXPECT_THROW(definitions.IndexOf<std::string>([&](const Definitions& d) {
        std::string made = firstValue(d);
        definitions = Definitions(Evil("HKU\\Evil"));  // what a yield in the build may do
        return made;
    }),
                 Definitions::Changed);
    EXPECT_EQ(*definitions.IndexOf<std::string>(firstValue), "HKU\\Evil");

    // One made meanwhile by another use, for the same definitions, is the one kept.
    Definitions other(Evil("HKLM\\Evil"));
    std::shared_ptr<const std::string> inner;
    const auto outer = other.IndexOf<std::string>([&](const Definitions& d) {
        inner = other.IndexOf<std::string>(firstValue);
        return firstValue(d) + " again";
    });
    EXPECT_EQ(outer, inner);
    EXPECT_EQ(other.IndexOf<std::string>(firstValue), inner);
}

}  // namespace

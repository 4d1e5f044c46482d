// The saved fuzz corpus of the definitions text, read through the parser: every input keeps the
// loaded shape, and the named cases give their known outcome.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "common/DefinitionsText.h"

namespace {

namespace fs = std::filesystem;
using namespace vantrell;

// Binary mode passes every byte, CR and NUL included, to the parser unchanged.
std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every record must have HighestField + 1 fields, each holding at least element 0, which must be
// the empty placeholder.
void ExpectShape(const std::vector<DB_THREAT>& records, std::int64_t highestField, const std::string& what) {
    for (const auto& record : records) {
        ASSERT_EQ(record.Fields.size(), static_cast<std::size_t>(highestField) + 1) << what;
        for (const auto& field : record.Fields) {
            ASSERT_FALSE(field.sValues.empty()) << what;
            EXPECT_EQ(field.sValues[0], "") << what;
        }
    }
}

TEST(DefinitionsCorpus, EveryInputParsesSafely) {
    struct Outcome {
        std::size_t records;
        bool stopped;
    };
    // The records expected and whether parsing stopped, for the named files; any other file in the
    // folder is checked only for shape and consistency.
    const std::map<std::string, Outcome> known = {
        {"valid-three-records.txt", {3, false}},   {"end-stray-one.txt", {1, false}},
        {"end-stray-two.txt", {1, true}},          {"record-length-not-digits.txt", {1, true}},
        {"record-past-end.txt", {1, true}},        {"header-past-end.txt", {0, true}},
        {"header-length-cut.txt", {0, true}},      {"short-header-numbers.txt", {1, false}},
        {"bad-field-codes.txt", {1, false}},       {"empty-and-short-records.txt", {3, false}},
        {"no-field-table.txt", {1, false}},        {"empty.txt", {0, true}},
        {"separator-only.txt", {0, true}},
    };
    const fs::path corpus = fs::path(VANTRELL_SOURCE_DIR) / "tests/fixtures/definitions-corpus";
    std::size_t seen = 0;
    for (const auto& entry : fs::directory_iterator(corpus)) {
        const std::string name = entry.path().filename().string();
        const std::string text = Read(entry.path());
        DefinitionsHeader header;
        std::vector<DB_THREAT> records;
        const auto result = ParseFirstDefinitionsText(text, header, records);
        ExpectShape(records, header.HighestField, name);
        EXPECT_EQ(result.RecordsAdded, records.size()) << name;
        bool anyStop = false;
        for (const auto& issue : result.Issues) {
            anyStop = anyStop || issue.StopsParsing;
            // Issue positions are 1-based and may point one past the end, as for a cut at the end
            // of the text.
            EXPECT_GE(issue.Position, 1u) << name;
            EXPECT_LE(issue.Position, text.size() + 1) << name;
        }
        EXPECT_EQ(anyStop, result.Stopped) << name;

        std::vector<DB_THREAT> second;
        // The second parser reads the same text with a fixed separator and highest field and is
        // checked for shape only.
        ParseSecondDefinitionsText(text, '\x1F', 50, second);
        ExpectShape(second, 50, name);

        if (const auto it = known.find(name); it != known.end()) {
            ++seen;
            EXPECT_EQ(records.size(), it->second.records) << name;
            EXPECT_EQ(result.Stopped, it->second.stopped) << name;
        }
    }
    // Every named case must be found in the folder, so a renamed or lost fixture fails.
    EXPECT_EQ(seen, known.size());
}

}  // namespace

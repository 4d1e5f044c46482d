/*
 * Checks that a MemoryMatcher built from the same Definitions gives identical results whether it
 * is built with a step callback or in one go. ManyDefinitions makes synthetic records whose values
 * repeat and whose checksum-size value is sometimes malformed. ExpectSameMatcher compares both
 * matchers' accessors and their match results for a few fixed processes. A further test swaps the
 * Definitions from inside a step and expects the build to throw Definitions::Changed.
 */
#include "engine/scan/MemoryMatcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace memory_matcher_test {

using vantrell::DB_THREAT;
using vantrell::Definitions;
// One-character string used to join the two parts of a checksum-size value.
const std::string kValueSep(1, vantrell::FIELD_PART_SEPARATOR);

// Definitions with every memory field, repeating values, and a bad checksum value now and then.
std::vector<DB_THREAT> ManyDefinitions(std::size_t count) {
    std::vector<DB_THREAT> records(count);
    for (std::size_t r = 0; r < count; ++r) {
        DB_THREAT& def = records[r];
        def.Name = "Threat" + std::to_string(r);
        // Sized to FIELD_TYPE_LAST + 1 so that every field index passed to add is in range.
        def.Fields.assign(vantrell::FIELD_TYPE_LAST + 1, vantrell::SINGLE_STRUCT{{""}});
        auto add = [&](int field, std::string value) {
            def.Fields[static_cast<std::size_t>(field)].sValues.push_back(std::move(value));
        };
        // The modulus makes names repeat: records 7, 507, 1007, 1507, 2007 and 2507 all get
        // "Proc7.exe".
        add(vantrell::FIELD_PROCESS_NAME, "Proc" + std::to_string(r % 500) + ".exe");
        add(vantrell::FIELD_PROCESS_COMPANY_NAME, "Corp " + std::to_string(r % 200));
        add(vantrell::FIELD_PROCESS_FRAGMENT, "*frag" + std::to_string(r % 300));
        // Every 97th record (0, 97, 194, ...) gets the non-numeric part "x", which makes a bad
        // value; record 10 instead gets "3", the separator, then "110".
        add(vantrell::FIELD_PROCESS_CHECKSUM_SIZE,
            r % 97 == 0 ? "x" + kValueSep + "1" : std::to_string(r % 7) + kValueSep + std::to_string(100 + r % 50));
    }
    return records;
}

void ExpectSameMatcher(const MemoryMatcher& inSteps, const MemoryMatcher& inOneGo) {
    EXPECT_EQ(inSteps.FirstChecksumRecord(), inOneGo.FirstChecksumRecord());
    EXPECT_EQ(inSteps.LastSlot(), inOneGo.LastSlot());
    ASSERT_EQ(inSteps.BadValues().size(), inOneGo.BadValues().size());
    for (std::size_t i = 0; i < inSteps.BadValues().size(); ++i)
        EXPECT_EQ(inSteps.BadValues()[i].iRecord, inOneGo.BadValues()[i].iRecord);
    // Mixed-case names and companies, an empty company, a fragment hit ("frag12" in
    // "myfrag12.exe") and a size of 99, which is below every stored size (100 to 149).
    struct Process {
        const char* name;
        const char* company;
        std::int64_t size;
        std::uint8_t checksum;
    } const processes[] = {
        {"PROC7.EXE", "corp 7", 107, 3},
        {"proc499.exe", "", 149, 6},
        {"myfrag12.exe", "Corp 199", 120, 0},
        {"nothing.exe", "nobody", 99, 1},
    };
    for (const Process& p : processes) {
        vantrell::PROCESS_INFO process;
        process.sName = p.name;
        process.FileInfo.CompanyName = p.company;
        // Size and checksum are passed as callables rather than values.
        const auto size = [&] { return std::optional<std::int64_t>(p.size); };
        const auto checksum = [&] { return p.checksum; };
        EXPECT_EQ(inSteps.MatchNames(process), inOneGo.MatchNames(process)) << p.name;
        EXPECT_EQ(inSteps.IsNameListed(p.name), inOneGo.IsNameListed(p.name)) << p.name;
        EXPECT_EQ(inSteps.MatchVersionAndFile(process, size, checksum),
                  inOneGo.MatchVersionAndFile(process, size, checksum))
            << p.name;
        EXPECT_EQ(inSteps.MatchFragments(p.name), inOneGo.MatchFragments(p.name)) << p.name;
    }
}

// Built over tens of thousands of definitions the matcher is milliseconds of work: the scan yields
// between its steps, and what it finds does not depend on them.
TEST(MemoryMatcherTest, ABuildInStepsFindsWhatABuildInOneGoFinds) {
    const Definitions definitions(ManyDefinitions(3000));
    int steps = 0;
    const MemoryMatcher inSteps(definitions, [&] { ++steps; });
    // More than one call shows that the 3000-record build yields between its steps.
    EXPECT_GT(steps, 1);
    ExpectSameMatcher(inSteps, MemoryMatcher(definitions));
    vantrell::PROCESS_INFO listed;
    listed.sName = "proc7.exe";
    EXPECT_EQ(inSteps.MatchNames(listed).size(), 6u);  // records 7, 507, ... 2507
}

// Definitions reloaded during a step leave nothing half built over the old ones.
TEST(MemoryMatcherTest, DefinitionsReloadedDuringAStepEndTheBuild) {
    Definitions definitions(ManyDefinitions(3000));
    bool reloaded = false;
    EXPECT_THROW(MemoryMatcher(definitions,
                               [&] {
                                   // Only the first step replaces the Definitions, so the build
                                   // meets the change once and must throw.
                                   if (!reloaded) definitions = Definitions(ManyDefinitions(10));
                                   reloaded = true;
                               }),
                 Definitions::Changed);
    EXPECT_TRUE(reloaded);
}

}  // namespace memory_matcher_test

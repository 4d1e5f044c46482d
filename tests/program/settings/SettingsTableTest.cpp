/*
 * Checks the settings table and the text conversions built on it, calling the free functions
 * directly with no registry or page. Stored text is parsed by ToBoolean, ToInteger and
 * ToSaturatedInteger; StoreSetting writes the parsed value into the ProgramSettingsRecord field
 * that a row names, by that row's kind; SettingText renders a field back to text. A last test
 * checks that the rows carrying a page command fill that command's value slots.
 */
#include "program/settings/SettingsTable.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "os/types/RuntimeError.h"

namespace {

using namespace vantrell::settings;
using vantrell::AddToCounter;
using vantrell::ProgramSettingsRecord;

// The positions checked (front, 15, 46, back) pin the table's order as well as its size, and the
// set proves that no name appears twice.
TEST(SettingsTable, HoldsTheFiftyFourValuesOnceEachInTheirSections) {
    const auto& table = SettingsTable();
    ASSERT_EQ(table.size(), 54u);
    EXPECT_STREQ(table.front().name, "Scan Mode");
    EXPECT_STREQ(table[15].name, "Language");
    EXPECT_STREQ(table[46].name, "Is IEToolbars Shield Enabled");
    EXPECT_STREQ(table.back().name, "Number Of Removed Threats");
    std::set<std::string> names;
    for (const auto& row : table) names.insert(row.name);
    EXPECT_EQ(names.size(), 54u);
    const std::set<std::string> sections = {"\\Vantrell Options", "\\General Settings", "\\Schedule Settings",
                                            "\\Live Update", "\\System Shields", "\\Status"};
    // Every row must belong to one of the six sections listed; the streamed name shows which row
    // failed.
    for (const auto& row : table) EXPECT_TRUE(sections.count(row.section)) << row.name;
}

// Case and surrounding spaces are ignored for True/False. A number is true when nonzero ("-1",
// "2.5") and false when zero ("0.0"). Anything else gives no value, including hex, "inf", "nan", a
// lone "." and text with trailing junk.
TEST(SettingsTable, BooleansReadTrueFalseInAnyCaseAndNumbers) {
    const struct {
        const char* text;
        std::optional<bool> value;
    } cases[] = {
        {"True", true},  {"TRUE", true},     {"true", true},   {"False", false}, {"fAlSe", false},
        {" true ", true}, {"1", true},       {"0", false},     {"-1", true},     {"0.0", false},
        {"2.5", true},   {"yes", std::nullopt}, {"", std::nullopt}, {"1x", std::nullopt}, {"0x10", std::nullopt},
        {"inf", std::nullopt}, {"nan", std::nullopt}, {".", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ToBoolean(c.text), c.value) << "[" << c.text << "]";
}

// Both functions round half to even (7.5 to 8, 6.5 to 6, -2.5 to -2). ToInteger then gives no
// value outside -32768..32767, while ToSaturatedInteger clamps to the nearer bound. For example,
// "32767.5" rounds to the even 32768, which is out of range, so the results are nullopt and 32767.
// Text that does not parse gives no value from either function.
TEST(SettingsTable, IntegersRoundHalfToEvenAndKeepToSixteenBits) {
    const struct {
        const char* text;
        std::optional<int> value;
        std::optional<int> saturated;
    } cases[] = {
        {"12", 12, 12},
        {"-1", -1, -1},
        {"7.5", 8, 8},
        {"6.5", 6, 6},
        {"-2.5", -2, -2},
        {"0.49", 0, 0},
        {"32767", 32767, 32767},
        {"32767.5", std::nullopt, 32767},
        {"32768", std::nullopt, 32767},
        {"40000", std::nullopt, 32767},
        {"-32768", -32768, -32768},
        {"-32769", std::nullopt, -32768},
        {"1e3", 1000, 1000},
        {"99999999999999999999999", std::nullopt, 32767},
        {" 15 ", 15, 15},
        {"", std::nullopt, std::nullopt},
        {"abc", std::nullopt, std::nullopt},
        {"12abc", std::nullopt, std::nullopt},
        {"1e", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToInteger(c.text), c.value) << "[" << c.text << "]";
        EXPECT_EQ(ToSaturatedInteger(c.text), c.saturated) << "[" << c.text << "]";
    }
}

// The cases share one record and run in order, so each check also sees earlier results. The
// rejected "Hour" 40000 leaves the 8 stored by "7.5". "Scan Mode" rejects 40000 outright, while
// "Number Of Scans" saturates it to 32767.
TEST(SettingsTable, StoringAFieldFollowsItsKindAndKeepsItOnFailure) {
    ProgramSettingsRecord s;
    s.Hour = 3;
    s.ScanMode = 1;
    s.NumberOfScans = 5;
    const struct {
        const char* name;
        const char* text;
        bool ok;
        std::function<bool(const ProgramSettingsRecord&)> check;
    } cases[] = {
        {"Hour", "7.5", true, [](const auto& r) { return r.Hour == 8; }},
        {"Hour", "40000", false, [](const auto& r) { return r.Hour == 8; }},
        {"Scan Mode", "40000", false, [](const auto& r) { return r.ScanMode == 1; }},
        {"Scan Mode", "2", true, [](const auto& r) { return r.ScanMode == 2; }},
        {"Number Of Scans", "40000", true, [](const auto& r) { return r.NumberOfScans == 32767; }},
        {"Number Of Scans", "many", false, [](const auto& r) { return r.NumberOfScans == 32767; }},
        {"Is Save Logs", "yes", false, [](const auto& r) { return !r.IsSaveLogs; }},
        {"Is Save Logs", "TRUE", true, [](const auto& r) { return r.IsSaveLogs; }},
        {"Log Files Path", "", true, [](const auto& r) { return r.LogFilesPath.empty(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " = " + c.text);
        bool threw = false;
        try {
            StoreSetting(s, SettingByName(c.name), c.text);
        } catch (const win::RuntimeError&) {
            threw = true;
        }
        // A failed store must throw win::RuntimeError, and every check confirms that the field
        // kept its previous value.
        EXPECT_EQ(threw, !c.ok);
        EXPECT_TRUE(c.check(s));
    }
}

// Writing clamps as well: 70000 is written as "32767", and AddToCounter stops 32760 + 100 at
// 32767. Booleans are written as "True", and negative integers are written unchanged.
TEST(SettingsTable, CountersAreWrittenNoHigherThanTheirLimit) {
    ProgramSettingsRecord s;
    s.NumberOfRemovedThreats = 70000;
    EXPECT_EQ(SettingText(s, SettingByName("Number Of Removed Threats")), "32767");
    long counter = 32760;
    AddToCounter(counter, 100);
    EXPECT_EQ(counter, 32767);
    s.IsSaveLogs = true;
    EXPECT_EQ(SettingText(s, SettingByName("Is Save Logs")), "True");
    s.ScanMode = -1;
    EXPECT_EQ(SettingText(s, SettingByName("Scan Mode")), "-1");
}

// Each section's switches fill the places of its command's values once each, each shown by a
// variable of its own.
TEST(SettingsTable, EverySectionsSwitchesTakeEachPlaceOnce) {
    std::set<std::string> commands, variables;
    size_t switches = 0;
    for (const auto& row : SettingsTable()) {
        // Rows without a page command are not switches and are skipped.
        if (row.page.command == nullptr) continue;
        ++switches;
        commands.insert(row.page.command);
        EXPECT_TRUE(std::holds_alternative<bool ProgramSettingsRecord::*>(row.field)) << row.name;
        // insert returns false in .second when another switch has already claimed the same
        // variable.
        EXPECT_TRUE(variables.insert(row.page.variable).second) << row.name;
    }
    EXPECT_EQ(commands.size(), 3u);
    size_t placed = 0;
    for (const std::string& command : commands) {
        const auto rows = PageSwitches(command);
        // PageSwitches must return a command's rows ordered so that entry i has slot i; the slots
        // therefore run from 0 with no gaps.
        for (size_t slot = 0; slot < rows.size(); ++slot) EXPECT_EQ(rows[slot]->page.slot, slot) << rows[slot]->name;
        placed += rows.size();
    }
    // Equal counts show that each switch appears under exactly one command's list.
    EXPECT_EQ(placed, switches);
}

}  // namespace

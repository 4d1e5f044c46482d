/*
 * Tests the home page figures. RefreshStatus sends seven movie variables, in a fixed order, built
 * from the settings counters, the quarantine list and the definitions date in db.ini. ResetStatus
 * zeroes the counters and saves them. IsDefinitionsOld compares the db.ini date with a given day.
 * Each test writes its own db.ini into the test machine before the call it checks.
 */
#include "program/shell/HomeStatus.h"

#include <gtest/gtest.h>

#include "tests/program/shell/ShellFixture.h"

namespace vantrell::test {
namespace {

class HomeStatusTest : public ::testing::Test {
protected:
    // Puts the text at the db.ini path under kAppFolder, which is where the functions under test
    // look for the definitions date.
    void DbIni(const std::string& content) { m.WriteFile(std::string(kAppFolder) + "\\db.ini", content); }

    TestMachine m;
    FakeSettings settings;
    player::RecordingPlayer flash;
};

TEST_F(HomeStatusTest, TheFiguresShowTheCountersTheQuarantineFoldersAndTheDefinitionsDate) {
    DbIni("[Database]\r\nDB_Date=05/03/2006\r\n");
    settings.s.NumberOfScans = 12;
    settings.s.LastSystemScan = "01/02/2006";
    settings.s.NumberOfDetectedThreats = 3;
    settings.s.NumberOfIgnoredThreats = 1;
    settings.s.NumberOfQuarantinedThreats = 99;
    settings.s.NumberOfRemovedThreats = 2;
    // The quarantine figure is the length of this list (3), not NumberOfQuarantinedThreats (99).
    settings.lists[shell::QUARANTINE_LIST] = {"a", "b", "c"};
    shell::RefreshStatus(settings, flash, kAppFolder);
    std::vector<std::string> vars;
    // The calls are joined as "target=value" so the whole sequence, including its order, is
    // compared at once.
    for (const auto& c : flash.Calls()) vars.push_back(c.target + "=" + c.value);
    // The date is read day first: "05/03/2006" becomes "March 05,2006", and it is sent before the
    // counters.
    EXPECT_EQ(vars, (std::vector<std::string>{"_root.DefFile_N=March 05,2006", "_root.NumOfScans_N=12",
                                              "_root.LastScan_D=01/02/2006", "_root.NumOfInfItems_N=3",
                                              "_root.NumOfIgnItems_N=1", "_root.NumOfQuarItems_N=3",
                                              "_root.NumOfRemItems_N=2"}));
}

TEST_F(HomeStatusTest, AnUnreadableDateIsReportedAndTheOtherFiguresStillCome) {
    std::vector<std::string> errors;
    // Only the method name is kept, so each failed read must be reported once, under
    // RefreshStatus.
    SetErrorReporter([&](const win::RuntimeError&, const std::string& method, const std::string&) { errors.push_back(method); });
    // The three inputs are an empty db.ini, a day that does not exist (31 February) and text that
    // is not a date.
    for (const char* content : {"", "[Database]\r\nDB_Date=31/02/2006\r\n", "[Database]\r\nDB_Date=soon\r\n"}) {
        SCOPED_TRACE(content);
        DbIni(content);
        // Clearing the calls makes the count of seven hold for this refresh alone.
        flash.ClearCalls();
        shell::RefreshStatus(settings, flash, kAppFolder);
        EXPECT_EQ(flash.GetVariable("_root.DefFile_N"), "");
        // No quarantine list was set, so the count is "0".
        EXPECT_EQ(flash.GetVariable("_root.NumOfQuarItems_N"), "0");
        EXPECT_EQ(flash.Calls().size(), 7u);
        // A date that cannot be read counts as old.
        EXPECT_TRUE(shell::IsDefinitionsOld(kAppFolder, win::SYSTEMTIME{2006, 3, 0, 5, 0, 0, 0, 0}));
    }
    // Clears the reporter before `errors` goes out of scope, so later reports cannot reach a dead
    // vector.
    SetErrorReporter(nullptr);
    EXPECT_EQ(errors, (std::vector<std::string>{"RefreshStatus", "RefreshStatus", "RefreshStatus"}));
}

TEST_F(HomeStatusTest, TheResetZeroesTheCountersKeepsTheRestAndSaves) {
    DbIni("[Database]\r\nDB_Date=05/03/2006\r\n");
    settings.s.NumberOfScans = 12;
    settings.s.NumberOfQuarantinedThreats = 4;
    settings.lists[shell::QUARANTINE_LIST] = {"a"};
    shell::ResetStatus(settings, flash, kAppFolder);
    EXPECT_EQ(flash.GetVariable("_root.NumOfScans_N"), "0");
    EXPECT_EQ(flash.GetVariable("_root.LastScan_D"), "Not Yet!.");
    EXPECT_EQ(flash.GetVariable("_root.NumOfQuarItems_N"), "1");
    EXPECT_EQ(flash.GetVariable("_root.DefFile_N"), "March 05,2006");
    EXPECT_EQ(settings.s.NumberOfQuarantinedThreats, 0);
    EXPECT_EQ(settings.calls, std::vector<std::string>{"SaveSettings"});
}

TEST_F(HomeStatusTest, DefinitionsAreOldFromTheFourteenthDayOn) {
    // The fields follow SYSTEMTIME order (year, month, day of week, day, hour, ...), so this is 5
    // March 2006 at 15:30.
    const win::SYSTEMTIME today{2006, 3, 0, 5, 15, 30, 0, 0};
    // 20/02 is 13 days before the 5th and is not old, while 19/02 is 14 days before and is. A date
    // in the future is not old, and the short form "1/2/06" is treated as old.
    const std::pair<const char*, bool> cases[] = {
        {"20/02/2006", false}, {"19/02/2006", true}, {"05/03/2006", false}, {"01/01/2030", false}, {"1/2/06", true}};
    for (const auto& [date, old] : cases) {
        DbIni(std::string("[Database]\r\nDB_Date=") + date + "\r\n");
        EXPECT_EQ(shell::IsDefinitionsOld(kAppFolder, today), old) << date;
    }
}

}  // namespace
}  // namespace vantrell::test

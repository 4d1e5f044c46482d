/*
 * Checks the scan scheduler in three parts: day names become day numbers, 12-hour times become
 * 24-hour hours, and a ScheduleClock is started at one local time and then ticked with later or
 * earlier ones. Each schedule case fills a ProgramSettingsRecord from the shell defaults and
 * starts a fresh clock. It then reads the scan and update flags that each Tick returns. What the
 * clock kept from earlier ticks decides whether a scheduled minute fires once, is caught up after
 * a gap, or is not repeated.
 */
#include "program/modules/modSchedule.h"

#include <gtest/gtest.h>

#include "tests/support/LocalTime.h"
#include "tests/support/ShellDefaults.h"

namespace vantrell::test {
namespace {

// Shorthand for a local SYSTEMTIME given as year, month, day, hour and minute, used for every
// clock tick below.
win::SYSTEMTIME At(int y, int mo, int d, int h, int mi) { return LocalTime(y, mo, d, h, mi); }

TEST(modScheduleTest, DayNamesCompareWithoutCaseAndKnowBothWednesdays) {
    // Unknown names give 0. The empty name, an abbreviation, a trailing space and an embedded
    // control byte all miss. Letter case does not matter, and both spellings of Wednesday give 3.
    const std::pair<const char*, int> cases[] = {
        {"Monday", 1},   {"TUESDAY", 2}, {"Wednsday", 3}, {"wednesday", 3}, {"Thursday", 4}, {"friday", 5},
        {"Saturday", 6}, {"Sunday", 7},  {"", 0},         {"Sun", 0},       {"Monday ", 0},  {"Mon\x01" "day", 0},
    };
    for (const auto& [name, number] : cases) EXPECT_EQ(DayNumber(name), number) << name;
}

TEST(modScheduleTest, TwelveAmIsMidnightAndTwelvePmIsNoon) {
    // Each row holds the hour, a pm flag (nonzero for pm) and the expected 24-hour result. 12 am
    // gives 0, 12 pm gives 12, 1 pm gives 13 and 11 pm gives 23, while 13 and -1 give -1.
    const int cases[][3] = {{12, 0, 0}, {12, 1, 12}, {1, 0, 1}, {1, 1, 13}, {11, 1, 23}, {0, 0, 0}, {13, 0, -1}, {-1, 1, -1}};
    for (const auto& c : cases) EXPECT_EQ(ScheduleHour(c[0], c[1] != 0), c[2]) << c[0] << " pm " << c[1];
}

// A schedule, a virtual clock's ticks, and whether each tick starts a scan.
struct ScheduleCase {
    const char* what;
    // The cases use type 0 for none, 1 for daily, 2 for monthly and 3 for weekly. day is the day
    // of the month for monthly schedules, and dayName is used for weekly ones.
    int type, day;
    const char* dayName;
    int hour, minute;
    bool pm;
    std::vector<win::SYSTEMTIME> ticks;  // the first one starts the timer
    // There is one entry per tick. The first entry is always false, because the starting tick is
    // never passed to Tick.
    std::vector<bool> scans;
};

TEST(modScheduleTest, ScheduledScansFireOnTheirMinuteAndCatchUpAMissedMinuteOnce) {
    // In "daily am", 3:30 with pm false is 03:30, so the 15:30 tick stays quiet and the next day's
    // 03:30 fires. In "monthly 31 in April" there is no 31st, and neither 30 April nor 1 May
    // fires.
    const ScheduleCase cases[] = {
        {"daily", 1, 1, "Monday", 3, 30, true, {At(2006, 3, 5, 15, 29), At(2006, 3, 5, 15, 30), At(2006, 3, 5, 15, 31)}, {false, true, false}},
        {"daily am", 1, 1, "", 3, 30, false, {At(2006, 3, 5, 15, 29), At(2006, 3, 5, 15, 30), At(2006, 3, 6, 3, 30)}, {false, false, true}},
        {"12 am", 1, 1, "", 12, 0, false, {At(2006, 3, 5, 23, 59), At(2006, 3, 6, 0, 0), At(2006, 3, 6, 12, 0)}, {false, true, false}},
        {"12 pm", 1, 1, "", 12, 0, true, {At(2006, 3, 5, 11, 59), At(2006, 3, 5, 12, 0), At(2006, 3, 6, 0, 0)}, {false, true, false}},
        // Two ticks in the same minute (a late timer): one scan.
        {"same minute", 1, 1, "", 9, 0, false, {At(2006, 3, 5, 8, 59), At(2006, 3, 5, 9, 0), At(2006, 3, 5, 9, 0)}, {false, true, false}},
        // A suspended machine: the minute lies between two ticks; caught up once.
        {"catch-up", 1, 1, "", 9, 0, false, {At(2006, 3, 5, 8, 50), At(2006, 3, 5, 11, 17), At(2006, 3, 5, 11, 18)}, {false, true, false}},
        {"monthly 31 in March", 2, 31, "", 9, 0, false, {At(2006, 3, 31, 8, 59), At(2006, 3, 31, 9, 0)}, {false, true}},
        {"monthly 31 in April", 2, 31, "", 9, 0, false, {At(2006, 4, 30, 8, 59), At(2006, 4, 30, 9, 0), At(2006, 5, 1, 9, 0)}, {false, false, false}},
        {"monthly 5", 2, 5, "", 9, 0, false, {At(2006, 3, 5, 8, 59), At(2006, 3, 5, 9, 0)}, {false, true}},
        {"none", 0, 1, "", 9, 0, false, {At(2006, 3, 5, 8, 59), At(2006, 3, 5, 9, 0)}, {false, false}},
        {"weekly bad name", 3, 1, "Sun", 9, 0, false, {At(2006, 3, 5, 8, 59), At(2006, 3, 5, 9, 0)}, {false, false}},
    };
    for (const ScheduleCase& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramSettingsRecord s = ShellDefaults();
        s.ScheduleType = c.type;
        s.Day = c.day;
        s.DayName = c.dayName;
        s.Hour = c.hour;
        s.Minute = c.minute;
        s.PM = c.pm;
        ScheduleClock clock;
        // The first tick only sets the clock's starting point. Each later tick is judged against
        // the one before it.
        clock.Start(c.ticks.front());
        std::vector<bool> scans;
        for (size_t i = 1; i < c.ticks.size(); ++i) scans.push_back(clock.Tick(s, c.ticks[i]).scan);
        // A false for the start tick goes in front, so the vector lines up entry by entry with
        // c.scans.
        scans.insert(scans.begin(), false);
        EXPECT_EQ(scans, c.scans);
    }
}

TEST(modScheduleTest, AWeeklyScanFiresOnEachDayOfTheWeek) {
    // 6 March 2006 was a Monday.
    const char* names[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(names[i]);
        ProgramSettingsRecord s = ShellDefaults();
        s.ScheduleType = 3;
        s.DayName = names[i];
        s.Hour = 8;
        s.Minute = 15;
        int fired = 0;
        // Each day gets a fresh clock started one minute before 8:15, so only the weekday match
        // decides. The day 6 + i is the day that names[i] names.
        for (int day = 6; day <= 12; ++day) {
            ScheduleClock clock;
            clock.Start(At(2006, 3, day, 8, 14));
            if (clock.Tick(s, At(2006, 3, day, 8, 15)).scan) {
                ++fired;
                EXPECT_EQ(day, 6 + i);
            }
        }
        EXPECT_EQ(fired, 1);
    }
}

TEST(modScheduleTest, TheTimedUpdateIsTestedApartFromTheScan) {
    ProgramSettingsRecord s = ShellDefaults();
    s.ScheduleType = 1;
    s.Hour = 2;
    s.Minute = 0;
    s.PM = true;
    s.IsUpdateAtTime = true;
    s.UpdateTimeHour = 2;
    s.UpdateTimeMinutes = 0;
    s.IsUpdatePM = true;
    ScheduleClock clock;
    clock.Start(At(2006, 3, 5, 13, 59));
    // The scan and the update are both set for 2:00 pm, so the single 14:00 tick reports both
    // flags.
    const auto due = clock.Tick(s, At(2006, 3, 5, 14, 0));
    EXPECT_TRUE(due.scan);
    EXPECT_TRUE(due.update);
    s.IsUpdateAtTime = false;
    // The same clock is restarted on the next day with only IsUpdateAtTime turned off, so the
    // update flag drops while the scan settings stay as they were.
    clock.Start(At(2006, 3, 6, 13, 59));
    EXPECT_FALSE(clock.Tick(s, At(2006, 3, 6, 14, 0)).update);
}

TEST(modScheduleTest, AClockSetBackLooksAtTheCurrentMinuteOnly) {
    ProgramSettingsRecord s = ShellDefaults();
    s.ScheduleType = 1;
    s.Hour = 9;
    s.Minute = 0;
    ScheduleClock clock;
    clock.Start(At(2006, 3, 5, 10, 0));
    EXPECT_FALSE(clock.Tick(s, At(2006, 3, 5, 10, 1)).scan);
    // The clock goes back from 10:01 to 9:00, and only 9:00 itself is checked, so the scheduled
    // minute fires. The following 9:01 does not fire it again.
    EXPECT_TRUE(clock.Tick(s, At(2006, 3, 5, 9, 0)).scan);
    EXPECT_FALSE(clock.Tick(s, At(2006, 3, 5, 9, 1)).scan);
}

TEST(modScheduleTest, ALongSleepIsCaughtUpOnceAtMostAMonthBack) {
    ProgramSettingsRecord s = ShellDefaults();
    s.ScheduleType = 1;
    s.Hour = 9;
    s.Minute = 0;
    ScheduleClock clock;
    clock.Start(At(2005, 1, 1, 10, 0));
    // More than a year lies between the two ticks, yet a single scan is reported, and the next
    // minute reports none.
    EXPECT_TRUE(clock.Tick(s, At(2006, 3, 5, 10, 0)).scan);
    EXPECT_FALSE(clock.Tick(s, At(2006, 3, 5, 10, 1)).scan);
}

}  // namespace
}  // namespace vantrell::test

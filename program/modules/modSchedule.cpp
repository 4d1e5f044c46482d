/*
 * Decides, minute by minute, whether the saved schedule calls for a scan or a timed update. A
 * local time becomes a running count of minutes since 1601-01-01 (LocalMinute) and back again,
 * using civil-date arithmetic over 400-year eras. ScheduleClock::Tick walks every minute between
 * two ticks, rebuilds each one as a SYSTEMTIME with its weekday, and asks IsScanDue and
 * IsUpdateDue about it. The clock keeps the last minute looked at; Start sets it, or the first
 * Tick does.
 */
#include "program/modules/modSchedule.h"

#include <algorithm>
#include <cctype>

#include "common/VBRuntime.h"

namespace vantrell {

namespace {

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Years are counted from March so that a leap day falls at the end of the year, which means
    // January and February belong to the year before: 2024-02-10 is worked as month index 11 of
    // 2023.
    y -= m <= 2;
    // An era is 400 years, or 146097 days; a negative year is moved down by 399 so that the
    // division rounds toward the era before it.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The inverse of DaysFromCivil, so day 0 gives 1970-01-01 again.
void CivilFromDays(std::int64_t z, int& y, unsigned& m, unsigned& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    // January and February move forward one year number, which undoes the March-based count used
    // in DaysFromCivil.
    y = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2));
}

constexpr std::int64_t kEpochShift = 134774;  // days from 1601-01-01 to 1970-01-01

// Monday 1 ... Sunday 7 of the day `days` after 1970-01-01 (a Thursday).
int IsoWeekday(std::int64_t days) {
    // Day 0 is a Thursday, so 3 is added; the +7 turns a negative remainder positive. Day -1 gives
    // (-1+7+3)%7 = 2, a Wednesday, which is returned as 3.
    const std::int64_t wd = ((days % 7) + 7 + 3) % 7;  // 0 Monday
    return static_cast<int>(wd) + 1;
}

}  // namespace

int DayNumber(const std::string& sDayName) {
    static const char* const names[] = {"monday", "tuesday", "wednsday", "thursday", "friday", "saturday", "sunday"};
    const std::string name = VBRuntime::LCase(sDayName);
    // Checked before the table, so the table's own third spelling and this one both return 3; both
    // comparisons use the lower-cased text.
    if (name == "wednesday") return 3;
    for (int i = 0; i < 7; ++i)
        if (name == names[i]) return i + 1;
    return 0;
}

int ScheduleHour(int iHour, bool bPM) {
    // Worked cases: 12 PM gives 12, 12 AM gives 0, 3 PM gives 15. A setting of 13 gives -1, which
    // no wHour equals.
    if (iHour < 0 || iHour > 12) return -1;
    if (iHour == 12) return bPM ? 12 : 0;
    if (iHour == 0) return 0;
    return bPM ? iHour + 12 : iHour;
}

LocalMinute LocalMinute::From(const win::SYSTEMTIME& t) {
    const std::int64_t days = DaysFromCivil(t.wYear, t.wMonth, t.wDay) + kEpochShift;
    return LocalMinute{days * 1440 + t.wHour * 60 + t.wMinute};
}

win::SYSTEMTIME LocalMinute::ToTime() const {
    const std::int64_t days = index / 1440 - kEpochShift;
    const int minuteOfDay = static_cast<int>(index % 1440);
    int y = 0;
    unsigned m = 0, d = 0;
    CivilFromDays(days, y, m, d);
    win::SYSTEMTIME t;
    t.wYear = static_cast<win::WORD>(y);
    t.wMonth = static_cast<win::WORD>(m);
    t.wDay = static_cast<win::WORD>(d);
    t.wHour = static_cast<win::WORD>(minuteOfDay / 60);
    t.wMinute = static_cast<win::WORD>(minuteOfDay % 60);
    // IsoWeekday's Sunday 7 becomes 0 and Monday stays 1, matching the way wDayOfWeek counts.
    t.wDayOfWeek = static_cast<win::WORD>(IsoWeekday(days) % 7);  // Sunday 0
    return t;
}

bool IsScanDue(const ProgramSettingsRecord& s, const win::SYSTEMTIME& t) {
    bool dateOk = false;
    // Type 1 matches every date, 2 matches the day of the month in Day, and 3 matches the weekday
    // named in DayName. Any other type is never due, whatever the time.
    switch (s.ScheduleType) {
    case 1: dateOk = true; break;
    case 2: dateOk = t.wDay == s.Day; break;
    case 3: {
        // wDayOfWeek's Sunday 0 is made 7 so that it can be compared with DayNumber's numbering.
        const int today = t.wDayOfWeek == 0 ? 7 : t.wDayOfWeek;
        dateOk = DayNumber(s.DayName) == today;
        break;
    }
    default: return false;
    }
    return dateOk && ScheduleHour(s.Hour, s.PM) == t.wHour && s.Minute == t.wMinute;
}

bool IsUpdateDue(const ProgramSettingsRecord& s, const win::SYSTEMTIME& t) {
    return s.IsUpdateAtTime && ScheduleHour(s.UpdateTimeHour, s.IsUpdatePM) == t.wHour &&
           s.UpdateTimeMinutes == t.wMinute;
}

ScheduleClock::Due ScheduleClock::Tick(const ProgramSettingsRecord& s, const win::SYSTEMTIME& now) {
    Due due;
    const LocalMinute current = LocalMinute::From(now);
    if (!started_) Start(now);
    // Starts at the minute after the last one looked at, or at that minute itself right after
    // Start. Ticks at 10:00 and 10:03 look at 10:01, 10:02 and 10:03.
    std::int64_t first = last_.index + (lookedAtLast_ ? 1 : 0);
    if (current.index < last_.index) first = current.index;  // the clock went back
    // Caps the walk at 31 days (44640 minutes), so the catch-up after a long suspension stays
    // bounded.
    first = std::max<std::int64_t>(first, current.index - std::int64_t{31} * 1440);
    for (std::int64_t m = first; m <= current.index; ++m) {
        const win::SYSTEMTIME t = LocalMinute{m}.ToTime();
        due.scan = due.scan || IsScanDue(s, t);
        due.update = due.update || IsUpdateDue(s, t);
    }
    last_ = current;
    lookedAtLast_ = true;
    return due;
}

}  // namespace vantrell

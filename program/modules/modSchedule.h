#pragma once
// The schedule check of `tmr_Schedule`: whether a scheduled scan or a timed update is due in a
// minute, and which minutes a tick looks at. A tick looks at every minute since the one the
// previous tick looked at, so a minute in which no tick fell (a busy thread, a suspended
// machine) is caught up once, and a minute is never looked at twice.
#include <cstdint>
#include <string>
#include <vector>

#include "os/types/WinTypes.h"
#include "program/modules/ProgramSettings.h"

namespace vantrell {

// "Monday" 1 ... "Sunday" 7, without regard to case; "Wednsday" and "Wednesday" are both 3;
// anything else 0.
int DayNumber(const std::string& sDayName);
// The hour of the day (0 to 23) of an hour setting 1 to 12 with its PM flag: 12 AM is 0, 12 PM
// is 12, other hours gain 12 in the afternoon; -1 for a setting outside 0 to 12 (never due).
// Hour 0 is taken as midnight whatever the flag.
int ScheduleHour(int iHour, bool bPM);

// A local minute: days since 1601-01-01 and minute of the day, comparable and countable.
struct LocalMinute {
    std::int64_t index = 0;  // minutes since 1601-01-01 00:00
    static LocalMinute From(const win::SYSTEMTIME& t);
    win::SYSTEMTIME ToTime() const;  // with wDayOfWeek
    friend bool operator<(const LocalMinute& a, const LocalMinute& b) { return a.index < b.index; }
    friend bool operator==(const LocalMinute& a, const LocalMinute& b) { return a.index == b.index; }
};

bool IsScanDue(const ProgramSettingsRecord& s, const win::SYSTEMTIME& t);
bool IsUpdateDue(const ProgramSettingsRecord& s, const win::SYSTEMTIME& t);

class ScheduleClock {
public:
    struct Due {
        bool scan = false;
        bool update = false;
    };
    // The minute the timer was switched on; earlier minutes are not looked at.
    void Start(const win::SYSTEMTIME& now) {
        last_ = LocalMinute::From(now);
        started_ = true;
        lookedAtLast_ = false;
    }
    bool Started() const { return started_; }
    // Looks at every minute after the last one looked at, up to `now` (at most 31 days back);
    // the current minute also on the first tick. A clock set back looks at `now` only once.
    Due Tick(const ProgramSettingsRecord& s, const win::SYSTEMTIME& now);

private:
    LocalMinute last_;
    bool started_ = false;
    bool lookedAtLast_ = false;
};

}  // namespace vantrell

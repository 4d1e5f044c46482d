#pragma once
// The program's small module procedures every page uses: its folder, a wait that keeps the
// windows alive, the message pump, the program's priority and the day-first dates of its stored
// settings. The language texts are LangMessages'; the routines shared with the engine
// (StripNulls, GetOSPlatform) are in common/modMain.h.
#include <string>

#include "common/modMain.h"
#include "os/processes/Threads.h"
#include "os/types/WinTypes.h"

namespace modMain {

// The program's folder as a Windows path of the machine, without a trailing backslash: the
// folder of the running program when it lies on the machine, else "C:\Program Files\Vantrell".
std::string AppPath();

// Dispatches every message waiting for the thread, then returns: those of its os/ queue, and the
// toolkit's events too when the toolkit runs the thread's loop (win::SetThreadEventPump).
void PumpMessages();
// Returns after more than `ms` milliseconds, dispatching messages all the while. Between looks it
// sleeps until input arrives or the time is up, in the toolkit's loop when one runs the thread's:
// it never spins.
void WaitMs(win::LONG ms);

// The calling thread to THREAD_PRIORITY_HIGHEST and the process to HIGH_PRIORITY_CLASS, and back
// to normal. A refused step is reported (under the routine's name) and the next one still runs.
void RaisePriority();
void RestorePriority();
// The two steps of either; exposed so a refusal can be shown.
void SetProgramPriority(win::HANDLE hThread, int iThreadPriority, win::HANDLE hProcess, win::DWORD lClass,
                        const std::string& sMethod);

// The short date format of the locale as it stands; "" when it cannot be read. The format is
// never changed: stored dates are read and written day first with ParseDayFirstDate and
// FormatDayFirstDate whatever the user's format is, so a caller has nothing to put back.
std::string ForceShortDateFormat(win::LCID lLocale);

// The forced short date format of the stored dates.
inline constexpr char kDayFirstDateFormat[] = "dd/MM/yyyy";

// Reads a date written day first ("05/03/2006", "5-3-2006", "05.03.06"; blanks around it are
// ignored; a two-digit year is 1930 to 2029). Only the year, month and day of `date` are set,
// and only when the text is a valid date; false otherwise.
bool ParseDayFirstDate(const std::string& sText, win::SYSTEMTIME& date);
// "dd/MM/yyyy".
std::string FormatDayFirstDate(const win::SYSTEMTIME& date);

}  // namespace modMain

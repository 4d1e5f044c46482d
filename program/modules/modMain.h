#pragma once
// The program's small module procedures every page uses: its language texts, a wait that keeps
// the windows alive, the message pump, the program's priority and the day-first dates of its
// stored settings. The routines shared with the engine (StripNulls, GetOSPlatform) are in
// common/modMain.h.
#include <functional>
#include <string>

#include "common/modMain.h"
#include "os/processes/Threads.h"
#include "os/types/WinTypes.h"
#include "program/modules/LanguageTexts.h"

namespace modMain {

// The program's folder as a Windows path of the machine, without a trailing backslash: the
// folder of the running program when it lies on the machine, else "C:\Program Files\Vantrell".
std::string AppPath();
// Makes AppPath give `sFolder` from now on; an empty text goes back to the running program's.
void SetAppPath(const std::string& sFolder);

// The "Language" setting GetLangMessage reads (and sets to "English" when it is empty). The
// settings model binds its own field here, which must outlive the binding; until then, and after
// a null is bound, a text of this module stands in.
void BindLanguageSetting(std::string* sLanguage);
std::string& LanguageSetting();

// The text under the numeric key `sKey` in section "Messages" of the language file (the program
// folder, "\", the "Language" setting and ".inf"), or `sDefault` when the file or the key is
// missing. Leading blanks are dropped and at most 499 characters come back. A language name that
// would lead out of the program folder reads no file.
std::string GetLangMessage(const std::string& sKey, const std::string& sDefault);
// The same for one use of a text: its key, its English text as the default.
std::string GetLangMessage(const LangText::Text& Text);

// Dispatches every message waiting in the thread's queue, then returns.
void PumpMessages();
// Returns after more than `ms` milliseconds, dispatching messages all the while. Between looks it
// sleeps until input arrives or the time is up: it never spins.
void WaitMs(win::LONG ms);

// What PumpMessages and WaitMs use to dispatch the pending messages and to sleep until input
// arrives or at most `ms` milliseconds have passed. By default the thread's os/ queue alone; the
// program's event loop puts in its own, which also serves the toolkit's events.
struct MessagePump {
    std::function<void()> Dispatch;
    std::function<void(win::DWORD ms)> WaitForInput;
};
// An empty member keeps the default one.
void SetMessagePump(MessagePump pump);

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

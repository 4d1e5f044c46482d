/*
 * Holds the program's small shared procedures: a message-pumping wait, priority switching and the
 * reading of locale dates. WaitMs alternates PumpMessages with a blocking wait on the thread's
 * events or its queue until the time is over. SetProgramPriority reports each refused step through
 * ReportRefusal and goes on to the next one. ParseDayFirstDate and FormatDayFirstDate read and
 * write stored dates day first, whatever the locale's own format.
 */
#include "program/modules/modMain.h"

#include <cstdio>

#include "common/ErrorTrap.h"
#include "os/windows/Messages.h"
#include "os/types/RuntimeError.h"
#include "os/types/WinError.h"
#include "os/windows/Windows.h"

namespace modMain {

namespace {

// The fallback folder ImageFolder returns when the running program does not lie on the machine.
const char* const kInstalledProgramFolder = "C:\\Program Files\\Vantrell";

bool HasQuitWaiting() {
    win::MSG msg;
    // PM_NOREMOVE leaves the WM_QUIT in the queue for the thread's own loop.
    return win::PeekMessage(&msg, 0, win::WM_QUIT, win::WM_QUIT, win::PM_NOREMOVE) != 0;
}

void WaitOnQueue(win::DWORD ms) {
    // A WM_QUIT stays in the queue for the thread's own loop and keeps the queue signalled, so the
    // wait would return at once: sleep in short steps instead.
    if (HasQuitWaiting()) {
        // Sleeps at most 10 ms, so a long wait becomes many short steps, with WaitMs pumping
        // between them.
        win::Sleep(ms < 10 ? ms : 10);
        return;
    }
    win::MsgWaitForMultipleObjects(0, nullptr, win::FALSE, ms, win::QS_ALLINPUT);
}

void ReportRefusal(const std::string& sMethod, const char* call) {
    // The error is read first, before ReportError can make other calls. A refusal that left no
    // error code is reported as access denied.
    const win::DWORD error = win::GetLastError();
    vantrell::ReportError(
        win::RuntimeError(error != 0 ? static_cast<long>(error) : static_cast<long>(win::ERROR_ACCESS_DENIED), call,
                          "The priority change was refused."),
        sMethod, call);
}

}  // namespace

std::string AppPath() { return ImageFolder(kInstalledProgramFolder); }

void PumpMessages() { win::DoEvents(); }

void WaitMs(win::LONG ms) {
    const win::DWORD start = win::GetTickCount();
    for (;;) {
        PumpMessages();
        // A negative time dispatches the waiting messages once and returns without waiting.
        if (ms < 0) return;
        // Unsigned difference: a wait across the tick counter's wrap ends on time.
        const win::DWORD elapsed = win::GetTickCount() - start;
        const auto wanted = static_cast<win::DWORD>(ms);
        if (elapsed > wanted) return;
        // Adding 1 makes the loop end only after more than `ms` has passed. With ms 100 and 40 ms
        // gone, the wait is 61 ms.
        const win::DWORD left = wanted - elapsed + 1;
        // When WaitForThreadEvents returns false, the wait falls back to the thread's own queue.
        if (!win::WaitForThreadEvents(left)) WaitOnQueue(left);
    }
}

void SetProgramPriority(win::HANDLE hThread, int iThreadPriority, win::HANDLE hProcess, win::DWORD lClass,
                        const std::string& sMethod) {
    if (!win::SetThreadPriority(hThread, iThreadPriority)) ReportRefusal(sMethod, "SetThreadPriority");
    if (!win::SetPriorityClass(hProcess, lClass)) ReportRefusal(sMethod, "SetPriorityClass");
}

void RaisePriority() {
    SetProgramPriority(win::GetCurrentThread(), win::THREAD_PRIORITY_HIGHEST, win::GetCurrentProcess(),
                       win::HIGH_PRIORITY_CLASS, "RaisePriority");
}

void RestorePriority() {
    SetProgramPriority(win::GetCurrentThread(), win::THREAD_PRIORITY_NORMAL, win::GetCurrentProcess(),
                       win::NORMAL_PRIORITY_CLASS, "RestorePriority");
}

std::string ForceShortDateFormat(win::LCID lLocale) {
    // The first call only asks for the length, which includes the terminating null.
    const int length = win::GetLocaleInfo(lLocale, win::LOCALE_SSHORTDATE, nullptr, 0);
    if (length <= 0) return "";
    std::string buffer(static_cast<size_t>(length), '\0');
    const int copied = win::GetLocaleInfo(lLocale, win::LOCALE_SSHORTDATE, buffer.data(), length);
    if (copied <= 0) return "";
    // The string is cut to what was copied, and StripNulls then removes the null kept in it.
    buffer.resize(static_cast<size_t>(copied));
    return StripNulls(buffer);
}

bool ParseDayFirstDate(const std::string& sText, win::SYSTEMTIME& date) {
    // Only spaces are trimmed; a tab or any other character fails the parse.
    const size_t first = sText.find_first_not_of(' ');
    if (first == std::string::npos) return false;
    const size_t last = sText.find_last_not_of(' ');
    const std::string text = sText.substr(first, last - first + 1);
    int parts[3] = {0, 0, 0};
    size_t digits[3] = {0, 0, 0};
    int part = 0;
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            // At most four digits per part keep the numbers small and reject lengths no date has.
            if (++digits[part] > 4) return false;
            parts[part] = parts[part] * 10 + (c - '0');
        } else if ((c == '/' || c == '-' || c == '.') && part < 2 && digits[part] > 0) {
            ++part;
        } else {
            return false;
        }
    }
    if (part != 2 || digits[0] > 2 || digits[1] > 2 || (digits[2] != 2 && digits[2] != 4)) return false;
    const int day = parts[0];
    const int month = parts[1];
    int year = parts[2];
    // Two-digit years 00 to 29 become 2000 to 2029, and 30 to 99 become 1930 to 1999. So
    // "05.03.06" reads as 5 March 2006.
    if (digits[2] == 2) year += year < 30 ? 2000 : 1900;
    // A four-digit year below 100, such as "0099", is refused.
    if (year < 100 || month < 1 || month > 12 || day < 1) return false;
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Gregorian rule: 2000 is a leap year, 1900 is not. So "29/02/1900" fails.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const int daysInMonth = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
    if (day > daysInMonth) return false;
    date.wYear = static_cast<win::WORD>(year);
    date.wMonth = static_cast<win::WORD>(month);
    date.wDay = static_cast<win::WORD>(day);
    return true;
}

std::string FormatDayFirstDate(const win::SYSTEMTIME& date) {
    char text[16];
    // Each field is cut by its modulo to fit its width, so the result is always 10 characters,
    // well inside the 16-byte buffer.
    std::snprintf(text, sizeof text, "%02u/%02u/%04u", static_cast<unsigned>(date.wDay) % 100,
                  static_cast<unsigned>(date.wMonth) % 100, static_cast<unsigned>(date.wYear) % 10000);
    return text;
}

}  // namespace modMain

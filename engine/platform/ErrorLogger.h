#pragma once
// The error and session logger: one line per reported error in "Errors.txt", progress lines of a
// scan in "Scan Session.txt", both only while the user's "Is Save Logs" is on and in the folder
// "Log Files Path" names. It never reports its own failures and never raises.
#include <string>

#include "os/types/RuntimeError.h"

class ErrorLogger {
public:
    // The file DeleteErrorLog deletes; shared by every logger of the thread.
    std::string ErrLogPath() const;
    void ErrLogPath(const std::string& sPath);

    // Appends "Error Number: n, Description: d - extra, Function: <sMethod reversed> : On : <now>".
    // The number is taken as a 16-bit signed integer; 0 writes nothing.
    void LoggError(const win::RuntimeError& ErrorObject, const std::string& sMethod,
                   const std::string& AdditionalDesc = "");
    // Appends `sString` as one line to the session log.
    void LoggString(const std::string& sString);
    // Deletes the file ErrLogPath names, also when read-only; False (and a logged line) on failure.
    bool DeleteErrorLog();
};

// While one lives on a thread, the thread's loggers read "Is Save Logs" once, at their first
// call, instead of at every call: a scan without a session log reports each line of every finding
// it makes as a failure, and each report read the setting anew.
class LogSettingsHeld {
public:
    LogSettingsHeld();
    ~LogSettingsHeld();
    LogSettingsHeld(const LogSettingsHeld&) = delete;
    LogSettingsHeld& operator=(const LogSettingsHeld&) = delete;
};

// "General Settings" of the user, which the logger reads at every call (once while held).
constexpr const char* kGeneralSettingsKey = "HKEY_CURRENT_USER\\Software\\Vantrell\\Settings\\General Settings";

// The current local date and time in the system's general date format: the short date, a blank
// and the time as h:mm:ss AM/PM (the time left out at midnight).
std::string GeneralDateNow();

// A Boolean setting as the logs read it: "True" or "False" in any case, or a number as CBool
// reads it (anything but 0 is true). False when the text is none of these.
bool ReadSettingBoolean(const std::string& text, bool& value);

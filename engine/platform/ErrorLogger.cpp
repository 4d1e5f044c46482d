#include "engine/platform/ErrorLogger.h"

#include <cstdint>
#include <exception>

#include "common/ErrorTrap.h"
#include "common/VBRuntime.h"
#include "common/modReg.h"
#include "engine/platform/EngineFolder.h"
#include "engine/platform/EngineModuleState.h"
#include "os/types/Text.h"
#include "os/processes/Threads.h"

namespace {

// Set while this thread's logger is writing: a failure inside it (the settings read reports
// through the error traps) must not come back into the logger.
thread_local bool tLogging = false;

class LoggingScope {
public:
    LoggingScope() { tLogging = true; }
    ~LoggingScope() { tLogging = false; }
    LoggingScope(const LoggingScope&) = delete;
    LoggingScope& operator=(const LoggingScope&) = delete;
};

// "Is Save Logs" as read while held (see LogSettingsHeld).
struct HeldSetting {
    int holds = 0;
    bool read = false;
    bool save = false;
};
thread_local HeldSetting tHeld;

bool IsSaveLogs() {
    if (tHeld.holds > 0 && tHeld.read) return tHeld.save;
    bool save = false;
    save = ReadSettingBoolean(modReg::GetRegValue(kGeneralSettingsKey, "Is Save Logs"), save) && save;
    if (tHeld.holds > 0) {
        tHeld.read = true;
        tHeld.save = save;
    }
    return save;
}

std::string LogFilesPath() { return modReg::GetRegValue(kGeneralSettingsKey, "Log Files Path"); }

void AppendLine(const std::string& file, const std::string& line) {
    win::TextStream stream = FSO().OpenTextFile(file, win::ForAppending, true);
    stream.WriteLine(line);
    stream.Close();
}

}  // namespace

LogSettingsHeld::LogSettingsHeld() {
    if (tHeld.holds++ == 0) tHeld.read = false;
}

LogSettingsHeld::~LogSettingsHeld() { --tHeld.holds; }

bool ReadSettingBoolean(const std::string& text, bool& value) {
    // A missing setting reads as empty, which is no Boolean; most reads find it so.
    if (text.empty()) return false;
    try {
        value = VBRuntime::CBool(text);
        return true;
    } catch (const win::RuntimeError&) {
        return false;
    }
}

std::string GeneralDateNow() {
    win::SYSTEMTIME now;
    win::GetLocalTime(&now);
    return VBRuntime::FormatDateTime(now, VBRuntime::vbGeneralDate);
}

std::string ErrorLogger::ErrLogPath() const { return ModuleState().ErrLogPath; }

void ErrorLogger::ErrLogPath(const std::string& sPath) { ModuleState().ErrLogPath = sPath; }

void ErrorLogger::LoggError(const win::RuntimeError& ErrorObject, const std::string& sMethod,
                            const std::string& AdditionalDesc) {
    // Numbers outside 16 bits keep their low 16 bits, as the logger's integer holds them.
    const auto number = static_cast<std::int16_t>(static_cast<std::uint16_t>(ErrorObject.Number & 0xFFFF));
    if (number == 0 || tLogging) return;
    LoggingScope scope;
    try {
        if (!IsSaveLogs()) return;
        std::string folder = LogFilesPath();
        if (folder.empty()) folder = EngineFolder();
        const std::string line = "Error Number: " + std::to_string(number) + ", " + "Description: " +
                                 ErrorObject.Description + " - " + AdditionalDesc + ", " + "Function: " +
                                 std::string(sMethod.rbegin(), sMethod.rend()) + " : " + "On : " + GeneralDateNow();
        AppendLine(folder + "\\Errors.txt", line);
    } catch (...) {
        // The logger never reports its own failures.
    }
}

void ErrorLogger::LoggString(const std::string& sString) {
    if (tLogging) return;
    LoggingScope scope;
    try {
        if (!IsSaveLogs()) return;
        // An empty folder leaves the bare "\Scan Session.txt": the root of drive C:.
        const std::string folder = LogFilesPath();
        AppendLine((folder.empty() ? std::string("C:") : folder) + "\\Scan Session.txt", sString);
    } catch (...) {
    }
}

bool ErrorLogger::DeleteErrorLog() {
    try {
        const std::string path = ModuleState().ErrLogPath;
        // A wildcard would make the delete take every match.
        if (path.find_first_of("*?") != std::string::npos) {
            win::Raise(win::vbErrBadFileNameOrNumber, "ErrorLogger", "Bad file name or number");
        }
        FSO().DeleteFile(path, true);
        return true;
    } catch (...) {
        LoggError(vantrell::CurrentError(std::current_exception()), "DeleteErrorLog", "");
        return false;
    }
}

/*
 * Implements the scan's session log: SessionLogStream owns an append handle, and the
 * ScanSessionLog functions open it when "Is Save Logs" is on, write lines through it and close it,
 * each inside an ErrorTrap named after the function. The stream's state is two fields: file_ holds
 * the live handle, and opened_ records that an Open ever succeeded. Together they choose between
 * error 91 and error 54. Callers pair InitScanSessionLog with FinishScanSessionLog and write with
 * LoggString in between.
 */
#include "engine/scan/ScanSessionLog.h"

#include "common/ErrorTrap.h"
#include "common/modReg.h"
#include "engine/platform/EngineModuleState.h"
#include "engine/platform/ErrorLogger.h"
#include "os/files/FileHandles.h"
#include "os/processes/KernelObject.h"
#include "os/machine/Paths.h"
#include "os/types/RuntimeError.h"
#include "os/types/Text.h"
#include "os/types/WinError.h"

namespace {


// Always raises through win::Raise with the source "ScanSessionLog", so callers can treat it as
// never returning.
[[noreturn]] void Fail(long number, const char* description) { win::Raise(number, "ScanSessionLog", description); }

// The logging switch as the logger reads it; any other text, the missing value included, is a
// type mismatch.
bool ReadBoolean(const std::string& text) {
    bool value = false;
    // ReadSettingBoolean signals text it cannot parse by returning false, which becomes the
    // type-mismatch error.
    if (!ReadSettingBoolean(text, value)) Fail(win::vbErrTypeMismatch, "Type mismatch");
    return value;
}

}  // namespace

SessionLogStream::~SessionLogStream() {
    if (file_ != nullptr) win::CloseHandle(file_);
}

void SessionLogStream::Open(const std::string& sPath) {
    // Closing first means a second Open never leaks the previous handle.
    if (file_ != nullptr) {
        win::CloseHandle(file_);
        file_ = nullptr;
    }
    const auto normal = win::NormalizeWindowsPath(sPath);
    // A normalized path of at most three characters is rejected as not found.
    if (!normal || normal->size() <= 3) Fail(win::vbErrPathNotFound, "Path not found");
    // FILE_APPEND_DATA puts each write at the end, OPEN_ALWAYS creates a missing file, and shared
    // read/write lets the logger open the same file for each line.
    const win::HANDLE file = win::CreateFile(normal->c_str(), win::FILE_APPEND_DATA,
                                             win::FILE_SHARE_READ | win::FILE_SHARE_WRITE, nullptr, win::OPEN_ALWAYS, 0,
                                             nullptr);
    if (file == win::INVALID_HANDLE_VALUE) {
        const win::DWORD error = win::GetLastError();
        // Only these three errors map to 76; any other failure becomes 70.
        if (error == win::ERROR_PATH_NOT_FOUND || error == win::ERROR_FILE_NOT_FOUND || error == win::ERROR_INVALID_NAME)
            Fail(win::vbErrPathNotFound, "Path not found");
        Fail(win::vbErrPermissionDenied, "Permission denied");
    }
    file_ = file;
    opened_ = true;
}

const win::RuntimeError& SessionLogStream::NotWritable() const {
    // Made once: a scan without a session log reports every line of every finding.
    static const win::RuntimeError kNoStream(win::vbErrObjectVariableNotSet, "ScanSessionLog",
                                             "Object variable or With block variable not set");
    static const win::RuntimeError kClosed(win::vbErrBadFileMode, "ScanSessionLog", "Bad file mode");
    // opened_ separates a stream that was never opened (91) from one that is now closed (54).
    return opened_ ? kClosed : kNoStream;
}

void SessionLogStream::WriteLine(std::string_view sLine) {
    if (!Writable()) throw NotWritable();
    std::string line(sLine);
    line += "\r\n";
    win::DWORD written = 0;
    // A short write counts as a device error, just like a failed call.
    if (!win::WriteFile(file_, line.data(), static_cast<win::DWORD>(line.size()), &written, nullptr) ||
        written != line.size())
        Fail(win::vbErrDeviceIo, "Device I/O error");
}

void SessionLogStream::Close() {
    if (!opened_) Fail(win::vbErrObjectVariableNotSet, "Object variable or With block variable not set");
    if (file_ == nullptr) return;
    // file_ is cleared before CloseHandle, so even a failed close leaves the stream closed and a
    // repeat Close returns quietly.
    const win::HANDLE file = file_;
    file_ = nullptr;
    if (!win::CloseHandle(file)) Fail(win::vbErrDeviceIo, "Device I/O error");
}

namespace ScanSessionLog {

std::string SessionLogFile() {
    const std::string folder = modReg::GetRegValue(kGeneralSettingsKey, "Log Files Path");
    // The bare "\Scan Session.txt" names the root of the current drive, which is C: here.
    return (folder.empty() ? std::string("C:") : folder) + "\\Scan Session.txt";
}

void InitScanSessionLog(SessionLogStream& SessionLog) {
    vantrell::ErrorTrap trap("InitScanSessionLog");
    trap.guard(0, [&] {
        // With logging off, Open is skipped, so the later Close raises 91.
        if (!ReadBoolean(modReg::GetRegValue(kGeneralSettingsKey, "Is Save Logs"))) return 0;
        SessionLog.Open(SessionLogFile());
        return 0;
    });
}

void FinishScanSessionLog(SessionLogStream& SessionLog) {
    vantrell::ErrorTrap trap("FinishScanSessionLog");
    trap.step([&] { SessionLog.Close(); });
}

void LoggString(SessionLogStream& SessionLog, const std::string& sString) {
    vantrell::ErrorTrap trap("LogString@Scan");
    // A scan without a session log writes every line here: no throw for each.
    if (!SessionLog.Writable()) return trap.fail(SessionLog.NotWritable());
    trap.step([&] { SessionLog.WriteLine(sString); });
}

void SaveLogString(const std::string& s) { NormalLogObject().LoggString(s); }

}  // namespace ScanSessionLog

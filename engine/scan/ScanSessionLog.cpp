#include "engine/scan/ScanSessionLog.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/ErrorTrap.h"
#include "common/modReg.h"
#include "engine/platform/EngineModuleState.h"
#include "engine/platform/ErrorLogger.h"
#include "os/FileSystemObject.h"
#include "os/Paths.h"
#include "os/RuntimeError.h"
#include "os/Text.h"

namespace {


[[noreturn]] void Fail(long number, const char* description) { win::Raise(number, "ScanSessionLog", description); }

// The logging switch as the logger reads it; any other text, the missing value included, is a
// type mismatch.
bool ReadBoolean(const std::string& text) {
    bool value = false;
    if (!ReadSettingBoolean(text, value)) Fail(win::vbErrTypeMismatch, "Type mismatch");
    return value;
}

bool WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        text.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

}  // namespace

SessionLogStream::~SessionLogStream() {
    if (fd_ >= 0) ::close(fd_);
}

void SessionLogStream::Open(const std::string& sPath) {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    const auto normal = win::NormalizeWindowsPath(sPath);
    if (!normal || normal->size() <= 3) Fail(win::vbErrPathNotFound, "Path not found");
    const size_t cut = normal->find_last_of('\\');
    const std::string name = normal->substr(cut + 1);
    const auto folder = win::HostPath(normal->substr(0, cut == 2 ? 3 : cut));
    struct stat info {};
    if (!folder || ::stat(folder->c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        Fail(win::vbErrPathNotFound, "Path not found");
    }
    const auto existing = win::FindEntryNoCase(*folder, name);
    const auto host = *folder / existing.value_or(name);
    // Read-only is the missing write bit, whoever runs us.
    if (existing && ::stat(host.c_str(), &info) == 0 && (S_ISDIR(info.st_mode) || (info.st_mode & S_IWUSR) == 0)) {
        Fail(win::vbErrPermissionDenied, "Permission denied");
    }
    const int fd = ::open(host.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        Fail(errno == ENOENT ? win::vbErrPathNotFound : win::vbErrPermissionDenied,
             errno == ENOENT ? "Path not found" : "Permission denied");
    }
    fd_ = fd;
    opened_ = true;
}

void SessionLogStream::WriteLine(std::string_view sLine) {
    if (!opened_) Fail(win::vbErrObjectVariableNotSet, "Object variable or With block variable not set");
    if (fd_ < 0) Fail(win::vbErrBadFileMode, "Bad file mode");
    std::string line(sLine);
    line += "\r\n";
    if (!WriteAll(fd_, line)) Fail(win::vbErrDeviceIo, "Device I/O error");
}

void SessionLogStream::Close() {
    if (!opened_) Fail(win::vbErrObjectVariableNotSet, "Object variable or With block variable not set");
    if (fd_ < 0) return;
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) Fail(win::vbErrDeviceIo, "Device I/O error");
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
    trap.step([&] { SessionLog.WriteLine(sString); });
}

void SaveLogString(const std::string& s) { NormalLogObject().LoggString(s); }

}  // namespace ScanSessionLog

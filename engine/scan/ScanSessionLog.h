#pragma once
// The scan's own writer of "Scan Session.txt" in the "Log Files Path" folder: a scan holds the file
// open from InitScanSessionLog to FinishScanSessionLog and writes its finding blocks through it,
// while ErrorLogger.LoggString appends the progress lines to the same file, opening it per line.
#include <string>
#include <string_view>

#include "os/types/RuntimeError.h"
#include "os/types/WinTypes.h"

// The open session log of a scan. Every line goes to the end of the file in one write at the
// moment it is written, so the lines of the logger appended meanwhile stay in their order.
class SessionLogStream {
public:
    SessionLogStream() = default;
    ~SessionLogStream();
    SessionLogStream(const SessionLogStream&) = delete;
    SessionLogStream& operator=(const SessionLogStream&) = delete;

    // Opens the Windows path for appending, creating the file; a stream already open is closed
    // first. Raises 76 when the folder is missing, 70 when the file cannot be written.
    void Open(const std::string& sPath);
    // Raises 91 when no stream was ever opened, 54 once it is closed.
    void WriteLine(std::string_view sLine);
    // Raises 91 when no stream was ever opened; closing a closed stream does nothing.
    void Close();

    bool IsOpen() const { return file_ != nullptr; }
    // WriteLine would write; otherwise NotWritable is the error it raises.
    bool Writable() const { return opened_ && file_ != nullptr; }
    const win::RuntimeError& NotWritable() const;
    // A stream was opened (it may be closed since): the member refers to a stream.
    bool HasStream() const { return opened_; }

private:
    // Opened through the machine's CreateFile for appending.
    win::HANDLE file_ = nullptr;
    bool opened_ = false;
};

namespace ScanSessionLog {

// The session log's file: "\Scan Session.txt" after "Log Files Path"; with the setting empty, the
// bare name, which is the root folder of the current drive.
std::string SessionLogFile();

// Opens the session log for a scan while "Is Save Logs" is on; otherwise `SessionLog` is left as
// it is. Failures are logged under "InitScanSessionLog".
void InitScanSessionLog(SessionLogStream& SessionLog);
// Closes it; failures (no stream while logging is off) are logged under "FinishScanSessionLog".
void FinishScanSessionLog(SessionLogStream& SessionLog);
// One line through the scan's stream; failures are logged under "LogString@Scan".
void LoggString(SessionLogStream& SessionLog, const std::string& sString);
// One line through the thread's NormalLogObject, independent of any scan's stream.
void SaveLogString(const std::string& s);

}  // namespace ScanSessionLog

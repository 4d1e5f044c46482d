#pragma once
// The scan page's ScanEngine: its scan properties as one typed record, its scan, and its events
// turned into calls of ScanEvents. Made on the program's thread (which must have entered its
// apartment); the events come on that thread, inside StartScan.
#include <optional>
#include <string>
#include <vector>

#include "common/DefinitionRecords.h"
#include "components/RecordsetValue.h"
#include "os/com/ComBase.h"
#include "os/com/ComError.h"

namespace engine {
class _ScanEngine;
}

namespace vantrell::engine_client {

// The ScanEngine's scan properties, set in the order of the members: `SetDBParentFolder` and
// `IsSuspendMemPro` always, the others when they hold a value (one not set keeps what an earlier
// scan of the same engine set). `IsDeepCustomScanRegistry` sets the engine's `IsDeepMode` too, so
// it comes after `IsDeepMode`.
struct ScanProperties {
    std::string SetDBParentFolder;
    bool IsSuspendMemPro = false;
    std::optional<bool> IsDeepMode;
    std::optional<bool> IsCustomScan;
    std::optional<bool> IsScanMemory;
    std::optional<bool> IsDeepCustomScanMemory;
    std::optional<bool> IsScanReg;
    std::optional<bool> IsDeepCustomScanRegistry;
    std::optional<bool> IsScanCookies;
    std::optional<bool> IsScanFilesFolders;
    // One `AddCustomFolderPath` each.
    std::vector<std::string> CustomFolderPaths;
    std::optional<bool> IsAdvanced;
    std::optional<bool> IsScanAllusersAccounts;
    bool operator==(const ScanProperties&) const = default;
};

// The ScanEngine's events, as the scan page takes them. A call that throws is reported to the
// engine as the event's failure; the scan goes on.
class ScanEvents {
public:
    virtual ~ScanEvents() = default;
    virtual void InitializeScanning(const std::string& sTitle) = 0;
    virtual void StartScanningMemory() = 0;
    virtual void StartScanningRegistry() = 0;
    virtual void StartScanningFilesFolders() = 0;
    virtual void StartScanningCookies() = 0;
    virtual void CurrentScannedProcess(const std::string& sFileName) = 0;
    virtual void CurrentScannedRegItem(const std::string& sRegItem) = 0;
    virtual void CurrentScannedFileFolder(const std::string& sPath) = 0;
    virtual void CurrentScannedCookie(const std::string& sPath) = 0;
    virtual void SpyProcessFound() = 0;
    virtual void SpyRegItemFound() = 0;
    virtual void SpyFileFolderFound() = 0;
    virtual void SpyCookieFound() = 0;
    virtual void ScanFinished() = 0;
    // `e` may be null.
    virtual void ScanError(const win::ErrorInfo* e, const std::string& sExtraDesc) = 0;
};

class Scanner {
public:
    // A new ScanEngine whose events go to `events` until Detach; raises when it cannot be made.
    explicit Scanner(ScanEvents& events);
    ~Scanner();
    Scanner(const Scanner&) = delete;
    Scanner& operator=(const Scanner&) = delete;

    // No event reaches the events' receiver any more.
    void Detach();
    // Each raises what the engine raised.
    void SetProperties(const ScanProperties& properties);
    // The results recordset, or null when the definitions are missing; the findings in `Infected`.
    ADODB::RecordsetPtr StartScan(std::vector<DB_THREAT>& Infected);
    void StopScan();

private:
    class Sink;
    win::ComPtr<engine::_ScanEngine> engine_;
    win::ComPtr<Sink> sink_;
    win::DWORD cookie_ = 0;
};

}  // namespace vantrell::engine_client

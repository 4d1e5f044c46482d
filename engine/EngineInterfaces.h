#pragma once
// The interfaces of the Engine's classes as their clients (the program, enginectl) see them.
// Every parameter is passed by reference (a pointer); an optional one may be null. Methods return
// an HRESULT and leave the error information on the thread (win::CheckHResult on the caller's
// side); results come back through the last parameter. Class identifiers are kClsid<Class> and
// programmatic identifiers kProgId<Class>; GUIDs are written as the registry shows them.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/DefinitionRecords.h"
#include "common/ShieldRecords.h"
#include "components/BackupKit.h"
#include "components/BackupKitJobs.h"
#include "components/RecordsetValue.h"
#include "os/com/ComBase.h"
#include "os/com/ComError.h"

namespace engine {

using win::HRESULT;
using win::LONG;
using win::VARIANT_BOOL;

inline constexpr win::CLSID kClsidScanEngine = win::MakeGuid("{ED0A8977-3D4F-402D-A82F-955A9425AAB1}");
inline constexpr win::CLSID kClsidLoadingEngine = win::MakeGuid("{04F795A3-03C4-47D0-96BF-4CB8D31BB5E4}");
inline constexpr win::CLSID kClsidErrorLogger = win::MakeGuid("{050F9B8D-B7B9-4252-832D-50D9D830D56E}");
inline constexpr win::CLSID kClsidBackupEngine = win::MakeGuid("{1DE32E61-A02D-4420-8980-1CA6A999AFF3}");
inline constexpr win::CLSID kClsidRemoveEngine = win::MakeGuid("{709323C0-A178-4528-973E-0211E9A58B3E}");
inline constexpr win::CLSID kClsidMonitor_Engine = win::MakeGuid("{5555DAEC-0CD7-4766-B7FE-2FFECE68854D}");
inline constexpr win::CLSID kClsidWorker = win::MakeGuid("{6A1C52E4-8F0B-4C33-9D7E-2B5A4E0C9F11}");

inline constexpr const char* kProgIdScanEngine = "Engine.ScanEngine";
inline constexpr const char* kProgIdLoadingEngine = "Engine.LoadingEngine";
inline constexpr const char* kProgIdErrorLogger = "Engine.ErrorLogger";
inline constexpr const char* kProgIdBackupEngine = "Engine.BackupEngine";
inline constexpr const char* kProgIdRemoveEngine = "Engine.RemoveEngine";
inline constexpr const char* kProgIdMonitor_Engine = "Engine.Monitor_Engine";
inline constexpr const char* kProgIdWorker = "Engine.Worker";

// The Engine's class registration under HKEY_CLASSES_ROOT: what no removal may take.
inline std::vector<std::string> EngineRegistrationKeys() {
    std::vector<std::string> keys;
    for (const win::CLSID& clsid : {kClsidScanEngine, kClsidLoadingEngine, kClsidErrorLogger, kClsidBackupEngine,
                                    kClsidRemoveEngine, kClsidMonitor_Engine, kClsidWorker})
        keys.push_back("HKEY_CLASSES_ROOT\\CLSID\\" + win::GuidText(clsid));
    for (const char* progId : {kProgIdScanEngine, kProgIdLoadingEngine, kProgIdErrorLogger, kProgIdBackupEngine,
                               kProgIdRemoveEngine, kProgIdMonitor_Engine, kProgIdWorker})
        keys.push_back(std::string("HKEY_CLASSES_ROOT\\") + progId);
    return keys;
}

// The events of a ScanEngine, by dispatch identifier; a sink implements them all. Raised on the
// scanning thread, each a direct call; the scan goes on when the sink returns.
class __ScanEngine : public win::IUnknown {
public:
    static constexpr win::IID kIid = win::MakeGuid("{1570C0E3-2AF8-492C-B382-2E57386BA569}");
    virtual HRESULT InitializeScanning(std::string* sTitle) = 0;              // 1
    virtual HRESULT StartScanningMemory() = 0;                                // 2
    virtual HRESULT StartScanningRegistry() = 0;                              // 3
    virtual HRESULT StartScanningFilesFolders() = 0;                          // 4
    virtual HRESULT StartScanningCookies() = 0;                               // 5
    virtual HRESULT CurrentScannedProcess(std::string* sFileName) = 0;        // 6
    virtual HRESULT CurrentScannedRegItem(std::string* sRegItem) = 0;         // 7
    virtual HRESULT CurrentScannedFileFolder(std::string* sPath) = 0;         // 8
    virtual HRESULT CurrentScannedCookie(std::string* sPath) = 0;             // 9
    virtual HRESULT SpyProcessFound(LONG* iRecord, std::int16_t* iField, std::int16_t* iIndex) = 0;     // 10
    virtual HRESULT SpyRegItemFound(LONG* iRecord, std::int16_t* iField, std::int16_t* iIndex) = 0;     // 11
    virtual HRESULT SpyFileFolderFound(LONG* iRecord, std::int16_t* iField, std::int16_t* iIndex) = 0;  // 12
    virtual HRESULT SpyCookieFound(LONG* iRecord, std::int16_t* iField, std::int16_t* iIndex) = 0;      // 13
    virtual HRESULT ScanFinished() = 0;                                       // 14
    virtual HRESULT ScanError(win::ErrorInfo* e, std::string* ExtraDesc) = 0; // 15

protected:
    ~__ScanEngine() = default;
};

class _ScanEngine : public win::IUnknown {
public:
    static constexpr win::IID kIid = win::MakeGuid("{994A2D3E-2C8A-4A78-80B0-5CD9739E38BB}");
    using Threats = std::vector<vantrell::DB_THREAT>;
    using Texts = std::vector<std::string>;

    virtual HRESULT put_IsScanMemory(VARIANT_BOOL* v) = 0;
    virtual HRESULT get_IsScanMemory(VARIANT_BOOL* v) = 0;
    virtual HRESULT put_IsScanReg(VARIANT_BOOL* v) = 0;
    virtual HRESULT get_IsScanReg(VARIANT_BOOL* v) = 0;
    virtual HRESULT put_IsScanFilesFolders(VARIANT_BOOL* v) = 0;
    virtual HRESULT get_IsScanFilesFolders(VARIANT_BOOL* v) = 0;
    virtual HRESULT put_IsScanCookies(VARIANT_BOOL* v) = 0;
    virtual HRESULT get_IsScanCookies(VARIANT_BOOL* v) = 0;
    virtual HRESULT put_IsDeepMode(VARIANT_BOOL* v) = 0;
    virtual HRESULT get_IsDeepMode(VARIANT_BOOL* v) = 0;
    virtual HRESULT put_IsAdvanced(VARIANT_BOOL* v) = 0;
    virtual HRESULT get_IsAdvanced(VARIANT_BOOL* v) = 0;
    virtual HRESULT put_IsCustomScan(VARIANT_BOOL* v) = 0;
    virtual HRESULT get_IsCustomScan(VARIANT_BOOL* v) = 0;
    virtual HRESULT put_IsDeepCustomScanMemory(VARIANT_BOOL* v) = 0;
    virtual HRESULT put_IsDeepCustomScanRegistry(VARIANT_BOOL* v) = 0;
    virtual HRESULT put_IsScanAllusersAccounts(VARIANT_BOOL* v) = 0;
    virtual HRESULT get_IsScanAllusersAccounts(VARIANT_BOOL* v) = 0;
    virtual HRESULT put_IsSuspendMemPro(VARIANT_BOOL* v) = 0;
    virtual HRESULT get_IsSuspendMemPro(VARIANT_BOOL* v) = 0;
    virtual HRESULT put_SetDBParentFolder(std::string* v) = 0;
    virtual HRESULT StopScan() = 0;
    // `result` receives the results recordset, or null when the definitions are missing.
    virtual HRESULT StartScan(Threats* Infected, ADODB::RecordsetPtr* result) = 0;
    virtual HRESULT IsSpyMemProcess(std::string* pName, LONG* MainModuleID, LONG* PID, VARIANT_BOOL* result) = 0;
    virtual HRESULT CheckMemory(VARIANT_BOOL* result) = 0;
    virtual HRESULT ScanCookies(Threats* Infected, LONG* result) = 0;
    virtual HRESULT SearchPathForThreats(std::string* Path, Threats* Infected, VARIANT_BOOL* bSubDirs,
                                         VARIANT_BOOL* bAdvanced, VARIANT_BOOL* bCheckFolderSize) = 0;
    virtual HRESULT AdvancedSearchPathForThreats(std::string* Path, Threats* Infected, VARIANT_BOOL* bSubDirs,
                                                 VARIANT_BOOL* bCheckFolderSize) = 0;
    virtual HRESULT GetTrustedList(Texts* result) = 0;
    virtual HRESULT AddCustomFolderPath(std::string* sPath) = 0;
    virtual HRESULT RemoveCustomFolderList() = 0;
    virtual HRESULT SaveLogString(std::string* s) = 0;
    virtual HRESULT ConvertDB2DirectQuick(Texts* sPaths) = 0;
    virtual HRESULT ConvertDB2DirectDeep(Texts* sPaths) = 0;
    virtual HRESULT ConvertDB2DirectCustom(Texts* sPaths) = 0;
    virtual HRESULT Add2Paths(std::string* sPath, Texts* Paths, VARIANT_BOOL* bNotRecursive,
                              VARIANT_BOOL* bDoNotAddThatPath, VARIANT_BOOL* bOnlyThatPath) = 0;
    virtual HRESULT InitScanSessionLog() = 0;
    virtual HRESULT FinishScanSessionLog() = 0;
    virtual HRESULT LoggString(std::string* sString) = 0;
    virtual HRESULT Test(std::string* sKey, std::string* sValueName, std::string* result) = 0;

protected:
    ~_ScanEngine() = default;
};

class _LoadingEngine : public win::IUnknown {
public:
    static constexpr win::IID kIid = win::MakeGuid("{4A123439-3A2B-4D61-9855-0ACD85A0FCDE}");
    virtual HRESULT put_DataBasePath(std::string* v) = 0;
    virtual HRESULT get_DataBasePath(std::string* v) = 0;
    virtual HRESULT put_NormalLogFilePath(std::string* v) = 0;
    virtual HRESULT get_NormalLogFilePath(std::string* v) = 0;
    virtual HRESULT IntializeDB(VARIANT_BOOL* result) = 0;
    virtual HRESULT GetStructures(std::vector<vantrell::SINGLE_STRUCT>* result) = 0;
    virtual HRESULT SaveLogString(std::string* s) = 0;

protected:
    ~_LoadingEngine() = default;
};

class _ErrorLogger : public win::IUnknown {
public:
    static constexpr win::IID kIid = win::MakeGuid("{B262B3B2-3EAB-4157-9545-35BFA315E23C}");
    virtual HRESULT put_ErrLogPath(std::string* v) = 0;
    virtual HRESULT get_ErrLogPath(std::string* v) = 0;
    virtual HRESULT LoggError(win::ErrorInfo* ErrorObject, std::string* sMethod, std::string* AdditionalDesc) = 0;
    virtual HRESULT LoggString(std::string* sString) = 0;
    virtual HRESULT DeleteErrorLog(VARIANT_BOOL* result) = 0;

protected:
    ~_ErrorLogger() = default;
};

// BackupEngine's default interface, the slots in the order the type library gives them, then
// Outcome. The kit objects cross as counted references.
class _BackupEngine : public win::IUnknown {
public:
    static constexpr win::IID kIid = win::MakeGuid("{CA90515A-8995-4532-B2C5-FF65078D09B4}");
    virtual win::HRESULT get_xRestoreJob(std::shared_ptr<vantrell::backupkit::RestoreJob>* result) = 0;
    virtual win::HRESULT putref_xRestoreJob(std::shared_ptr<vantrell::backupkit::RestoreJob>* value) = 0;
    virtual win::HRESULT get_xMain(std::shared_ptr<vantrell::backupkit::BackupKit>* result) = 0;
    virtual win::HRESULT putref_xMain(std::shared_ptr<vantrell::backupkit::BackupKit>* value) = 0;
    virtual win::HRESULT AddFile_Folder(std::string* s) = 0;
    virtual win::HRESULT AddRegKey(std::string* sKey) = 0;
    virtual win::HRESULT AddRegKeyValue(std::string* sKey, std::string* sValueName) = 0;
    virtual win::HRESULT put_OutputName(std::string* sPass) = 0;
    virtual win::HRESULT put_OutputFolder(std::string* sPass) = 0;
    virtual win::HRESULT StartBackUp() = 0;
    // Always 0.
    virtual win::HRESULT UnBackUp(win::LONG* result) = 0;
    virtual win::HRESULT InitBackup() = 0;
    virtual win::HRESULT InitRestore() = 0;
    // The status of the last StartBackUp or UnBackUp: 0 success, -1 none yet, else why it failed
    // (the kit's statuses; 2001 archive folder refused; 2002 other failure).
    virtual win::HRESULT get_Outcome(win::LONG* result) = 0;

protected:
    ~_BackupEngine() = default;
};

// A new object with one reference, as the class factory makes it.
_BackupEngine* CreateBackupEngineObject();

// RemoveEngine's default interface, the slots in the order the type library gives them.
// RemoveFolder's path gains its trailing "\" in the caller's text.
class _RemoveEngine : public win::IUnknown {
public:
    static constexpr win::IID kIid = win::MakeGuid("{8C4FC3D2-FFD0-4F3A-8203-A0EB9517CE34}");
    // `bShred` null: False.
    virtual win::HRESULT RemoveFile(win::LONG* hWnd, std::string* fPath, win::VARIANT_BOOL* bShred,
                                    win::VARIANT_BOOL* result) = 0;
    virtual win::HRESULT RemoveFolder(win::LONG* hWnd, std::string* Path, win::VARIANT_BOOL* bShred,
                                      win::VARIANT_BOOL* result) = 0;
    virtual win::HRESULT RemoveRegKey(std::string* sFullKeyPath, win::VARIANT_BOOL* result) = 0;
    // Fails with the registry object's error 26001 when the value cannot be deleted.
    virtual win::HRESULT RemoveRegKeyValue(std::string* sFullKeyPath, std::string* sValueName,
                                           win::VARIANT_BOOL* result) = 0;
    virtual win::HRESULT SaveLogString(std::string* s) = 0;
    virtual win::HRESULT ShredFile(std::string* Path, std::int16_t* Tims, win::VARIANT_BOOL* result) = 0;

protected:
    ~_RemoveEngine() = default;
};

// A new object with one reference, as the class factory makes it (takes the process snapshot).
_RemoveEngine* CreateRemoveEngineObject();

// The default interface of Monitor_Engine, the class that runs the real-time shields, in its slot
// order. An omitted optional parameter is a null pointer.
class _Monitor_Engine : public win::IUnknown {
public:
    static constexpr win::IID kIid = win::MakeGuid("{AAEECD93-9A6A-44BF-8F84-5677AB18E9CD}");

    // Takes the snapshots of the shield's locations and starts one watcher per location, each
    // reporting to the window `iTextBoxhWnd`. Does not check whether the shield runs already.
    virtual win::HRESULT StartPreDefiendSheild(vantrell::SHEILD_TYPE* iSheild, win::LONG* iTextBoxhWnd) = 0;
    // Drops the shield's snapshots and stops the watchers started with the same window; once it
    // returns, those locations send no further report.
    virtual win::HRESULT StopPreDefiendSheild(vantrell::SHEILD_TYPE* iSheild, win::LONG* iTextBoxhWnd) = 0;
    virtual win::HRESULT FillSheildData(vantrell::SHEILD_TYPE* s) = 0;
    // `s` is optional and plays no part.
    virtual win::HRESULT Add2SheildData(vantrell::ALERT_INFO* sItem, vantrell::SHEILD_TYPE* s) = 0;
    virtual win::HRESULT EraseSheildData(vantrell::SHEILD_TYPE* s) = 0;
    // `iShieldPathID` null means 0. `result` receives no array at all when nothing is new.
    virtual win::HRESULT GetChange(std::int16_t* iShieldPathID,
                                   std::optional<std::vector<vantrell::ALERT_INFO>>* result) = 0;
    // Re-takes the snapshot of one location only, and only while it has one (its shield runs), so
    // that a sibling's change still waiting to be reported is never taken in unseen. Nothing for a
    // number outside the locations.
    virtual win::HRESULT RefreshSheildPath(std::int16_t* iShieldPathID) = 0;
    // Puts back a start-up or browser-page value as the location's snapshot holds it (type and
    // data); `restored` false when the snapshot has no value of that name (a new one).
    virtual win::HRESULT RestoreSheildValue(std::int16_t* iShieldPathID, std::string* sValueName,
                                            win::VARIANT_BOOL* restored) = 0;

protected:
    ~_Monitor_Engine() = default;
};

}  // namespace engine

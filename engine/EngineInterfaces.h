#pragma once
// The interfaces of the Engine's classes as their clients (the program, enginectl) see them.
// Every parameter is passed by reference (a pointer); an optional one may be null. Methods return
// an HRESULT and leave the error information on the thread (win::CheckHResult on the caller's
// side); results come back through the last parameter.
#include <string>
#include <vector>

#include "common/DefinitionRecords.h"
#include "components/RecordsetValue.h"
#include "os/ComBase.h"
#include "os/ComError.h"

namespace engine {

using win::HRESULT;
using win::LONG;
using win::VARIANT_BOOL;

inline constexpr win::CLSID kClsidScanEngine = win::MakeGuid("{ED0A8977-3D4F-402D-A82F-955A9425AAB1}");
inline constexpr win::CLSID kClsidLoadingEngine = win::MakeGuid("{04F795A3-03C4-47D0-96BF-4CB8D31BB5E4}");
inline constexpr win::CLSID kClsidErrorLogger = win::MakeGuid("{050F9B8D-B7B9-4252-832D-50D9D830D56E}");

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

}  // namespace engine

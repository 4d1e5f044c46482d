#pragma once
// ScanEngine: runs one scan on the caller's thread. The program sets the options, calls
// StartScan(Infected), follows the scan through the events of __ScanEngine and gets the results
// recordset back; StopScan, arriving re-entrantly while the scan yields, asks the scan to stop.
//
// This is the engine's side of the class; ScanEngineObject puts it behind _ScanEngine and the
// connection point. The scanners are members and live in files of their own (ScanEngineMemory,
// ScanEngineRegistry, ScanEngineCookies, ScanEngineFiles*). Procedures that are not on _ScanEngine
// are still public here so the engine's tests can drive them one by one.
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/DefinitionRecords.h"
#include "common/RegEntry.h"
#include "components/Recordset.h"
#include "engine/EngineInterfaces.h"
#include "engine/platform/ProcessInfo.h"
#include "engine/scan/FindingIndex.h"
#include "engine/scan/ScanSessionLog.h"
#include "engine/scan/WalkAhead.h"
#include "os/com/ComEvents.h"

// One slot of the table of common folders of the content walk.
struct CommonFolder {
    std::string sPath;  // empty: the slot is not in use
    bool bSubFolders = false;
};

class ScanEngine {
public:
    using Threats = std::vector<vantrell::DB_THREAT>;

    ScanEngine() = default;
    ~ScanEngine();
    ScanEngine(const ScanEngine&) = delete;
    ScanEngine& operator=(const ScanEngine&) = delete;

    // Where the events go: the COM object's connection point; none for a bare engine.
    void SetEventPoint(win::ConnectionPoint<engine::__ScanEngine>* point) { EventPoint = point; }

    // ---- The public members of _ScanEngine, in interface order ----
    // The options are the data members below; IsDeepCustomScanRegistry also writes IsDeepMode.
    void put_IsDeepCustomScanRegistry(bool value);
    void put_SetDBParentFolder(const std::string& value) { DBParentFolder = value; }

    void StopScan();
    // The results recordset, or null when the definitions are missing.
    ADODB::RecordsetPtr StartScan(Threats& Infected);
    bool IsSpyMemProcess(const std::string& pName, long MainModuleID, std::optional<long> PID = std::nullopt);
    bool CheckMemory();
    long ScanCookies(Threats& Infected);
    void SearchPathForThreats(const std::string& Path, Threats& Infected, bool bSubDirs, bool bAdvanced,
                              bool bCheckFolderSize);
    void AdvancedSearchPathForThreats(const std::string& Path, Threats& Infected, bool bSubDirs,
                                      bool bCheckFolderSize);
    std::vector<std::string> GetTrustedList();
    void AddCustomFolderPath(const std::string& sPath);
    void RemoveCustomFolderList();
    void SaveLogString(const std::string& s);
    void ConvertDB2DirectQuick(std::vector<std::string>& sPaths);
    void ConvertDB2DirectDeep(std::vector<std::string>& sPaths);
    void ConvertDB2DirectCustom(std::vector<std::string>& sPaths);
    void Add2Paths(const std::string& sPath, std::vector<std::string>& Paths, bool bNotRecursive = false,
                   bool bDoNotAddThatPath = false, bool bOnlyThatPath = false);
    void InitScanSessionLog();
    void FinishScanSessionLog();
    void LoggString(const std::string& sString);
    std::string Test(const std::string& sKey, const std::string& sValueName);

    // ---- Private procedures (not on _ScanEngine), in order ----
    long ScanMemory(Threats& Infected);
    long ScanRegistry(Threats& Infected);
    long ScanFilesFolders(Threats& Infected, std::vector<std::string>& sPaths);
    void CheckThreatFileFolder(const std::string& sPath, const std::string& sFolderName, Threats& Infected);
    bool CheckThreatFile(const std::string& sFile, Threats& Infected);
    // Records one finding: value iIndex of field iField of DBThreats(iRecord), found at sPath.
    // iThreat receives the threat's index in Infected, iItem the index of the stored item. False
    // when the threat was found at that location already: nothing is recorded, and the caller
    // announces nothing.
    bool AddItem2InfectedList(long iRecord, long iField, long iIndex, Threats& Infected, long& iThreat,
                              std::int16_t& iItem, const std::string& sPath = "");
    void InitRegistryScanItems();
    void InitCommonFolderPaths();
    bool IsSystemPathSelected();
    std::string GetFieldLocationKind(std::int16_t iField);
    std::string GetLevelName(std::int16_t iLevel);
    std::string GetActionName(std::int16_t iAction);
    std::string GetRecommendedAction(const std::string& sLevelName);
    std::string FormatSubItemText(const std::string& sItem, const std::string& sLocationClass);
    std::string GetFieldLocationClass(long iField);
    bool CreateResultsRecordset();

    // ---- Raising the events of __ScanEngine; without a sink they go nowhere ----
    void RaiseInitializeScanning(const std::string& sTitle);
    void RaiseStartScanningMemory();
    void RaiseStartScanningRegistry();
    void RaiseStartScanningFilesFolders();
    void RaiseStartScanningCookies();
    void RaiseCurrentScannedProcess(const std::string& sFileName);
    void RaiseCurrentScannedRegItem(const std::string& sRegItem);
    void RaiseCurrentScannedFileFolder(const std::string& sPath);
    // The same for the path sPrefix + sName, built where it is held. Inline: the name pass raises
    // it a million times a scan.
    void RaiseCurrentScannedFileFolder(const std::string& sPrefix, const std::string& sName) {
        if (!EventPoint || !EventPoint->HasSinks()) return;
        if (!hooked_) Hook();
        // Written in place: the slot's string keeps its room from one run to the next.
        std::string& text = HeldText();
        const std::size_t size = sPrefix.size() + sName.size();
        text.resize(size);
        char* const at = text.data();
        std::memcpy(at, sPrefix.data(), sPrefix.size());
        std::memcpy(at + sPrefix.size(), sName.data(), sName.size());
        Held(Current::FileFolder);
    }
    void RaiseCurrentScannedCookie(const std::string& sPath);
    void RaiseSpyProcessFound(long iRecord, std::int16_t iField, std::int16_t iIndex);
    void RaiseSpyRegItemFound(long iRecord, std::int16_t iField, std::int16_t iIndex);
    void RaiseSpyFileFolderFound(long iRecord, std::int16_t iField, std::int16_t iIndex);
    void RaiseSpyCookieFound(long iRecord, std::int16_t iField, std::int16_t iIndex);
    void RaiseScanFinished();
    // Whether any sink listens now: a caller may skip building an event's argument without one.
    bool HasEventSinks() const { return EventPoint != nullptr && EventPoint->HasSinks(); }
    // The CurrentScanned events are held back and handed over together, in order, before any
    // other event, before the message loop dispatches anything, and when a phase returns. This
    // hands over what is held now.
    void FlushEvents();
    // Whether a stop was asked for; the held-back events are handed over first, since a handler
    // may ask for it (or load the definitions again) and the scan must see that where it would
    // have seen it had each event gone out at once.
    bool StopRequested() {
        FlushEvents();
        return bStopScan;
    }
    // Hands the held-back events over when the phase that declares it returns.
    struct EventFlush {
        ScanEngine& engine;
        ~EventFlush();
    };
    // ScanError is part of the event interface; nothing raises it.

    // ---- Member variables, in declared order ----
    bool bScanInProgress = false;
    std::string DBParentFolder;
    bool bStopScan = false;
    vantrell::REG_LOCATION_LISTS RegLocationLists;
    vantrell::REG_ENTRIES RegScanItems;
    std::vector<CommonFolder> CommonFolders;  // slots 0 to 17 once InitCommonFolderPaths ran
    std::vector<std::string> CustomFolders;
    std::vector<vantrell::PROCESS_INFO> Processes;
    std::vector<std::string> TrustedList;
    bool bGroupTrustedList = false;
    ADODB::RecordsetPtr ResultsRecordset;
    ADODB::RecordsetPtr ThreatItemsRecordset;
    bool IsScanMemory = false;
    bool IsScanReg = false;
    bool IsScanFilesFolders = false;
    bool IsScanCookies = false;
    bool IsDeepMode = false;
    bool IsAdvanced = false;
    bool IsCustomScan = false;
    bool IsDeepCustomScanMemory = false;
    bool IsDeepCustomScanRegistry = false;
    bool IsScanAllusersAccounts = false;
    bool IsSuspendMemPro = false;
    SessionLogStream SessionLog;

private:
    // The files-and-folders phase pass by pass (ScanEngineFiles.cpp); false when a stop ended it.
    struct FilesPhase;
    bool ScanDirectPaths(FilesPhase& phase);
    bool ScanNamesInFolders(FilesPhase& phase, const std::vector<std::string>& sPaths);
    bool ScanSizedFiles(FilesPhase& phase);
    bool ScanWildcardPaths(FilesPhase& phase);
    bool SignatureWalk(FilesPhase& phase);
    // Starts building the walk's index of the definitions on a thread of its own, to be ready
    // when the walk begins; the walk waits for it. StartScan drops it if the walk never comes.
    void BuildSignatureIndexAhead();
    // Starts reading the content walk's folders ahead.
    void StartWalkAhead();
    // The common folders a scan that is not custom walks, by slot, as this scan's options have them.
    std::vector<CommonFolder> CommonFolderTable() const;
    // The registry phase pass by pass (ScanEngineRegistry.cpp); false when a stop ended it.
    struct RegistryPhase;
    bool ScanRegKeys(RegistryPhase& phase);
    bool ScanRegKeyPatterns(RegistryPhase& phase);
    bool ScanRegValues(RegistryPhase& phase);
    bool ScanRegValuePatterns(RegistryPhase& phase);
    bool ScanCollectedEntries(RegistryPhase& phase);
    void ScanRegValueData(RegistryPhase& phase);
    // The steps of AddItem2InfectedList (ScanEngineFindings.cpp).
    struct Finding;
    // The index in Infected of the threat's record, made when needed; isNew when made (or taken
    // empty).
    long ThreatRecordFor(Threats& Infected, const std::string& sName, bool& isNew);
    // The threat's parent row and the heading block of its log lines.
    void AddThreatRow(Finding& finding, const std::string& sName, const std::string& sLevelName,
                      const std::string& sAction, const std::string& sDesc);
    void AddChildRow(Finding& finding, const std::string& text);
    vantrell::SUB_ITEM* AddSubItem(Finding& finding, Threats& Infected, const std::string& text);
    // Whether the finding's threat holds the place an entry of its expansion names.
    bool Holds(Finding& finding, const Threats& Infected, const std::string& text);
    // A found folder, or key, becomes one sub-item per entry below it.
    void ExpandFoundFolder(Finding& finding, Threats& Infected, const std::string& stored);
    void ExpandFoundKey(Finding& finding, Threats& Infected, const std::string& stored, bool bString);

    enum class Current : std::uint8_t { Process, RegItem, FileFolder, Cookie };
    void HoldCurrent(Current kind, const std::string& sText);
    std::string& HeldText() {  // where the next held event's text goes
        // The texts keep their room from one run to the next.
        if (held_.size() < heldTexts_.size()) [[likely]]
            return heldTexts_[held_.size()];
        return NewHeldText();
    }
    std::string& NewHeldText();  // HeldText when no slot is free yet
    void Held(Current kind) {
        held_.push_back(kind);
        if (held_.size() >= kHeldEvents) FlushEvents();
    }
    void Hook();
    // Held-back events are handed over when this many wait.
    static constexpr std::size_t kHeldEvents = 256;

    win::ConnectionPoint<engine::__ScanEngine>* EventPoint = nullptr;
    std::vector<Current> held_, handing_;  // the events held back, the run being handed over
    std::vector<std::string> heldTexts_, handingTexts_;  // their texts, by position
    std::string handingArg_;
    bool flushing_ = false;
    bool hooked_ = false;  // the loop hands the held events over before it dispatches
    FindingIndex findings_;  // the recorder's look-ups over the findings so far
    std::unique_ptr<WalkAhead> walkAhead_;  // during a scan with a content walk
};

#pragma once
// BackupEngine's class identifier and its default interface _BackupEngine, the slots in the order
// the type library gives them, then Outcome. Each parameter is passed by reference (a pointer);
// a result comes back through the last one. The kit objects cross as counted references.
#include <memory>
#include <string>

#include "components/BackupKit.h"
#include "components/BackupKitJobs.h"
#include "os/ComBase.h"

namespace engine {

inline constexpr win::CLSID kClsidBackupEngine = win::MakeGuid("{1DE32E61-A02D-4420-8980-1CA6A999AFF3}");
inline constexpr const char* kProgIdBackupEngine = "Engine.BackupEngine";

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

}  // namespace engine

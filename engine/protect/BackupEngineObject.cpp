// The COM face of BackupEngine: each method runs on the caller's thread and turns a run-time
// error into an HRESULT with its error information.
#include "engine/EngineClasses.h"
#include "engine/EngineInterfaces.h"
#include "engine/protect/BackupEngine.h"
#include "os/com/ComError.h"

namespace {

using win::HRESULT;
namespace bk = vantrell::backupkit;

// Raises "invalid procedure call" when the caller left a by-reference slot null. Every call below
// happens inside ComBoundary, so the raise comes back to the caller as a failed HRESULT rather
// than crossing the interface.
void NeedSlot(const void* slot) {
    if (!slot) win::Raise(win::vbErrInvalidProcedureCall, "Engine.BackupEngine", "Argument not optional");
}

// Checks the slot before dereferencing it, so no method ever reads or writes through a null
// pointer.
template <class T>
T& Arg(T* p) {
    NeedSlot(p);
    return *p;
}

class BackupEngineObject final : public win::ComObject<engine::_BackupEngine> {
public:
    // Assigning the engine's shared_ptr into the caller's slot copies it, so the caller holds its
    // own counted reference to the job.
    HRESULT get_xRestoreJob(std::shared_ptr<bk::RestoreJob>* result) override {
        return win::ComBoundary([&] {
            Arg(result) = engine_.xRestoreJob();
            return win::S_OK;
        });
    }
    HRESULT putref_xRestoreJob(std::shared_ptr<bk::RestoreJob>* value) override {
        return win::ComBoundary([&] {
            // The setter takes its shared_ptr by value, so the engine and the caller's slot each
            // keep a reference.
            engine_.xRestoreJob(Arg(value));
            return win::S_OK;
        });
    }
    HRESULT get_xMain(std::shared_ptr<bk::BackupKit>* result) override {
        return win::ComBoundary([&] {
            Arg(result) = engine_.xMain();
            return win::S_OK;
        });
    }
    HRESULT putref_xMain(std::shared_ptr<bk::BackupKit>* value) override {
        return win::ComBoundary([&] {
            engine_.xMain(Arg(value));
            return win::S_OK;
        });
    }
    HRESULT AddFile_Folder(std::string* s) override {
        return win::ComBoundary([&] {
            engine_.AddFile_Folder(Arg(s));
            return win::S_OK;
        });
    }
    HRESULT AddRegKey(std::string* sKey) override {
        return win::ComBoundary([&] {
            engine_.AddRegKey(Arg(sKey));
            return win::S_OK;
        });
    }
    HRESULT AddRegKeyValue(std::string* sKey, std::string* sValueName) override {
        return win::ComBoundary([&] {
            // Either argument being null raises the same error, whichever one Arg checks first.
            engine_.AddRegKeyValue(Arg(sKey), Arg(sValueName));
            return win::S_OK;
        });
    }
    HRESULT put_OutputName(std::string* sPass) override {
        return win::ComBoundary([&] {
            engine_.OutputName(Arg(sPass));
            return win::S_OK;
        });
    }
    HRESULT put_OutputFolder(std::string* sPass) override {
        return win::ComBoundary([&] {
            engine_.OutputFolder(Arg(sPass));
            return win::S_OK;
        });
    }
    // StartBackUp does not raise, so this returns S_OK even when the backup failed; the caller
    // reads the result through get_Outcome.
    HRESULT StartBackUp() override {
        return win::ComBoundary([&] {
            engine_.StartBackUp();
            return win::S_OK;
        });
    }
    // The slot is checked before the restore starts, so a null result pointer fails the call
    // without touching the archive.
    HRESULT UnBackUp(win::LONG* result) override {
        return win::ComBoundary([&] {
            NeedSlot(result);
            *result = static_cast<win::LONG>(engine_.UnBackUp());
            return win::S_OK;
        });
    }
    HRESULT InitBackup() override {
        return win::ComBoundary([&] {
            engine_.InitBackup();
            return win::S_OK;
        });
    }
    HRESULT InitRestore() override {
        return win::ComBoundary([&] {
            engine_.InitRestore();
            return win::S_OK;
        });
    }
    HRESULT get_Outcome(win::LONG* result) override {
        return win::ComBoundary([&] {
            // Gives -1 before any run, 0 on success, or a kit status, 2001 or 2002.
            Arg(result) = static_cast<win::LONG>(engine_.Outcome());
            return win::S_OK;
        });
    }

private:
    // One engine per COM object; all state for a run lives here between the Init call and the
    // final call.
    BackupEngine engine_;
};

// Casting through _BackupEngine picks which IUnknown base the class factory hands out.
const engine::EngineClassEntry gBackupEngineClass({engine::kClsidBackupEngine, "BackupEngine", engine::kProgIdBackupEngine, true,
                                      [] {
                                          return static_cast<win::IUnknown*>(
                                              static_cast<engine::_BackupEngine*>(new BackupEngineObject));
                                      }});

}  // namespace

// Built the same way as the factory's objects.
engine::_BackupEngine* engine::CreateBackupEngineObject() { return new BackupEngineObject; }

/*
 * Serves a ScanEngine as a COM object with the _ScanEngine interface and a connection point
 * container. The object owns both the engine and one connection point for __ScanEngine. The
 * constructor hands that connection point to the engine, so events the engine raises reach every
 * advised sink. The boolean properties copy straight to and from the engine's fields of the same
 * name; the other methods are defined out of line.
 */
#pragma once
// The ScanEngine class as the Engine serves it: _ScanEngine over the engine's ScanEngine, and the
// connection point of __ScanEngine through which its events reach the advised sinks.
#include "engine/EngineInterfaces.h"
#include "engine/scan/ScanEngine.h"
#include "os/com/ComBase.h"
#include "os/com/ComEvents.h"

class ScanEngineObject final : public win::ComObject<engine::_ScanEngine, win::IConnectionPointContainer> {
public:
    // The engine keeps only a pointer to Events. Both are members, so the pointer stays valid for
    // the object's whole life.
    ScanEngineObject() { Engine.SetEventPoint(&Events); }

    // The reference is valid only while this object lives.
    ScanEngine& Inner() { return Engine; }

// A null argument gives E_POINTER and leaves the field unchanged. Any nonzero VARIANT_BOOL counts
// as true. The store runs inside win::ComBoundary.
#define SCANENGINE_BOOL_PUT(Name)                                                          \
    win::HRESULT put_##Name(win::VARIANT_BOOL* v) override {                               \
        return win::ComBoundary([&] {                                                      \
            if (!v) return win::E_POINTER;                                                 \
            Engine.Name = *v != 0;                                                         \
            return win::S_OK;                                                              \
        });                                                                                \
    }
// Unlike the setter, this getter does not go through win::ComBoundary. The field is reported as
// VARIANT_TRUE or VARIANT_FALSE, never any other nonzero value.
#define SCANENGINE_BOOL_GET(Name)                                                          \
    win::HRESULT get_##Name(win::VARIANT_BOOL* v) override {                               \
        if (!v) return win::E_POINTER;                                                     \
        *v = Engine.Name ? win::VARIANT_TRUE : win::VARIANT_FALSE;                         \
        return win::S_OK;                                                                  \
    }
    // Each name must be both a bool field of ScanEngine and a put_ or get_ method of _ScanEngine.
    SCANENGINE_BOOL_PUT(IsScanMemory)
    SCANENGINE_BOOL_GET(IsScanMemory)
    SCANENGINE_BOOL_PUT(IsScanReg)
    SCANENGINE_BOOL_GET(IsScanReg)
    SCANENGINE_BOOL_PUT(IsScanFilesFolders)
    SCANENGINE_BOOL_GET(IsScanFilesFolders)
    SCANENGINE_BOOL_PUT(IsScanCookies)
    SCANENGINE_BOOL_GET(IsScanCookies)
    SCANENGINE_BOOL_PUT(IsDeepMode)
    SCANENGINE_BOOL_GET(IsDeepMode)
    SCANENGINE_BOOL_PUT(IsAdvanced)
    SCANENGINE_BOOL_GET(IsAdvanced)
    SCANENGINE_BOOL_PUT(IsCustomScan)
    SCANENGINE_BOOL_GET(IsCustomScan)
    SCANENGINE_BOOL_PUT(IsDeepCustomScanMemory)
    SCANENGINE_BOOL_PUT(IsScanAllusersAccounts)
    SCANENGINE_BOOL_GET(IsScanAllusersAccounts)
    SCANENGINE_BOOL_PUT(IsSuspendMemPro)
    SCANENGINE_BOOL_GET(IsSuspendMemPro)
#undef SCANENGINE_BOOL_PUT
#undef SCANENGINE_BOOL_GET

    win::HRESULT put_IsDeepCustomScanRegistry(win::VARIANT_BOOL* v) override;
    win::HRESULT put_SetDBParentFolder(std::string* v) override;
    win::HRESULT StopScan() override;
    win::HRESULT StartScan(Threats* Infected, ADODB::RecordsetPtr* result) override;
    win::HRESULT IsSpyMemProcess(std::string* pName, win::LONG* MainModuleID, win::LONG* PID,
                                 win::VARIANT_BOOL* result) override;
    win::HRESULT CheckMemory(win::VARIANT_BOOL* result) override;
    win::HRESULT ScanCookies(Threats* Infected, win::LONG* result) override;
    win::HRESULT SearchPathForThreats(std::string* Path, Threats* Infected, win::VARIANT_BOOL* bSubDirs,
                                      win::VARIANT_BOOL* bAdvanced, win::VARIANT_BOOL* bCheckFolderSize) override;
    win::HRESULT AdvancedSearchPathForThreats(std::string* Path, Threats* Infected, win::VARIANT_BOOL* bSubDirs,
                                              win::VARIANT_BOOL* bCheckFolderSize) override;
    win::HRESULT GetTrustedList(Texts* result) override;
    win::HRESULT AddCustomFolderPath(std::string* sPath) override;
    win::HRESULT RemoveCustomFolderList() override;
    win::HRESULT SaveLogString(std::string* s) override;
    win::HRESULT ConvertDB2DirectQuick(Texts* sPaths) override;
    win::HRESULT ConvertDB2DirectDeep(Texts* sPaths) override;
    win::HRESULT ConvertDB2DirectCustom(Texts* sPaths) override;
    win::HRESULT Add2Paths(std::string* sPath, Texts* Paths, win::VARIANT_BOOL* bNotRecursive,
                           win::VARIANT_BOOL* bDoNotAddThatPath, win::VARIANT_BOOL* bOnlyThatPath) override;
    win::HRESULT InitScanSessionLog() override;
    win::HRESULT FinishScanSessionLog() override;
    win::HRESULT LoggString(std::string* sString) override;
    win::HRESULT Test(std::string* sKey, std::string* sValueName, std::string* result) override;

    // Lookup by iid goes to the single connection point, Events.
    win::HRESULT FindConnectionPoint(win::REFIID iid, win::IConnectionPoint** point) override {
        return win::FindConnectionPointIn(iid, point, Events);
    }

private:
    // The private destructor keeps outside code from deleting the object or making it on the
    // stack; its end is left to win::ComObject.
    ~ScanEngineObject() override = default;

    // Events is built with this object's Unknown(). It is declared before Engine, so it is
    // destroyed after Engine, and the engine's pointer to it stays valid while the engine is torn
    // down.
    win::ConnectionPoint<engine::__ScanEngine> Events{Unknown()};
    ScanEngine Engine;
};

/*
 * Wraps the ScanEngine member `Engine` in COM entry points registered by `gScanEngineClass`. Each
 * entry checks the pointers it needs and returns E_POINTER when one is null, before the engine is
 * touched. Otherwise it dereferences the arguments, forwards them to the same-named engine method,
 * writes any result through the out pointer and returns S_OK. Every method except
 * put_IsDeepCustomScanRegistry and StopScan does this inside ComBoundary.
 */
#include "engine/scan/ScanEngineObject.h"

#include "engine/EngineClasses.h"

using win::ComBoundary;
using win::E_POINTER;
using win::HRESULT;
using win::S_OK;

namespace {
// A null pointer reads as false, so an optional flag may be left out; any nonzero value counts as
// true, not only VARIANT_TRUE.
bool Flag(const win::VARIANT_BOOL* v) { return v && *v != 0; }
// Results always go out as one of the two canonical VARIANT_BOOL values.
win::VARIANT_BOOL Bool(bool b) { return b ? win::VARIANT_TRUE : win::VARIANT_FALSE; }

// The factory casts through _ScanEngine before IUnknown, so the returned IUnknown pointer is the
// one reached through that interface.
engine::EngineClassEntry gScanEngineClass({engine::kClsidScanEngine, "ScanEngine", engine::kProgIdScanEngine, true, [] {
                                    return static_cast<win::IUnknown*>(
                                        static_cast<engine::_ScanEngine*>(new ScanEngineObject()));
                                }});
}  // namespace

// Runs outside ComBoundary; a null `v` is refused and any nonzero value turns the deep registry
// scan on.
HRESULT ScanEngineObject::put_IsDeepCustomScanRegistry(win::VARIANT_BOOL* v) {
    if (!v) return E_POINTER;
    Engine.put_IsDeepCustomScanRegistry(*v != 0);
    return S_OK;
}
HRESULT ScanEngineObject::put_SetDBParentFolder(std::string* v) {
    return ComBoundary([&] {
        if (!v) return E_POINTER;
        Engine.put_SetDBParentFolder(*v);
        return S_OK;
    });
}
// No arguments to check, so the stop request goes straight to the engine, outside ComBoundary.
HRESULT ScanEngineObject::StopScan() {
    Engine.StopScan();
    return S_OK;
}
HRESULT ScanEngineObject::StartScan(Threats* Infected, ADODB::RecordsetPtr* result) {
    return ComBoundary([&] {
        if (!Infected || !result) return E_POINTER;
        // Events may reach a sink that releases its last reference to this object.
        win::ComPtr<engine::_ScanEngine> keep(this);
        *result = Engine.StartScan(*Infected);
        return S_OK;
    });
}
HRESULT ScanEngineObject::IsSpyMemProcess(std::string* pName, win::LONG* MainModuleID, win::LONG* PID,
                                          win::VARIANT_BOOL* result) {
    return ComBoundary([&] {
        // MainModuleID must be present, but PID may be null and is then passed as std::nullopt.
        if (!pName || !MainModuleID || !result) return E_POINTER;
        *result = Bool(Engine.IsSpyMemProcess(*pName, *MainModuleID,
                                              PID ? std::optional<long>(*PID) : std::nullopt));
        return S_OK;
    });
}
HRESULT ScanEngineObject::CheckMemory(win::VARIANT_BOOL* result) {
    return ComBoundary([&] {
        if (!result) return E_POINTER;
        *result = Bool(Engine.CheckMemory());
        return S_OK;
    });
}
HRESULT ScanEngineObject::ScanCookies(Threats* Infected, win::LONG* result) {
    return ComBoundary([&] {
        if (!Infected || !result) return E_POINTER;
        *result = static_cast<win::LONG>(Engine.ScanCookies(*Infected));
        return S_OK;
    });
}
// The three flags may be null and then read false, so a call with only Path and Infected checks
// that one folder and walks no sub-folders.
HRESULT ScanEngineObject::SearchPathForThreats(std::string* Path, Threats* Infected, win::VARIANT_BOOL* bSubDirs,
                                               win::VARIANT_BOOL* bAdvanced, win::VARIANT_BOOL* bCheckFolderSize) {
    return ComBoundary([&] {
        if (!Path || !Infected) return E_POINTER;
        Engine.SearchPathForThreats(*Path, *Infected, Flag(bSubDirs), Flag(bAdvanced), Flag(bCheckFolderSize));
        return S_OK;
    });
}
HRESULT ScanEngineObject::AdvancedSearchPathForThreats(std::string* Path, Threats* Infected,
                                                       win::VARIANT_BOOL* bSubDirs,
                                                       win::VARIANT_BOOL* bCheckFolderSize) {
    return ComBoundary([&] {
        if (!Path || !Infected) return E_POINTER;
        Engine.AdvancedSearchPathForThreats(*Path, *Infected, Flag(bSubDirs), Flag(bCheckFolderSize));
        return S_OK;
    });
}
// The engine's list replaces whatever `*result` held.
HRESULT ScanEngineObject::GetTrustedList(Texts* result) {
    return ComBoundary([&] {
        if (!result) return E_POINTER;
        *result = Engine.GetTrustedList();
        return S_OK;
    });
}
HRESULT ScanEngineObject::AddCustomFolderPath(std::string* sPath) {
    return ComBoundary([&] {
        if (!sPath) return E_POINTER;
        Engine.AddCustomFolderPath(*sPath);
        return S_OK;
    });
}
// No argument is needed.
HRESULT ScanEngineObject::RemoveCustomFolderList() {
    return ComBoundary([&] {
        Engine.RemoveCustomFolderList();
        return S_OK;
    });
}
HRESULT ScanEngineObject::SaveLogString(std::string* s) {
    return ComBoundary([&] {
        if (!s) return E_POINTER;
        Engine.SaveLogString(*s);
        return S_OK;
    });
}
// The caller's list is rebuilt in place: it is cut back to its first element, which becomes empty,
// before the quick folders are added.
HRESULT ScanEngineObject::ConvertDB2DirectQuick(Texts* sPaths) {
    return ComBoundary([&] {
        if (!sPaths) return E_POINTER;
        Engine.ConvertDB2DirectQuick(*sPaths);
        return S_OK;
    });
}
HRESULT ScanEngineObject::ConvertDB2DirectDeep(Texts* sPaths) {
    return ComBoundary([&] {
        if (!sPaths) return E_POINTER;
        Engine.ConvertDB2DirectDeep(*sPaths);
        return S_OK;
    });
}
HRESULT ScanEngineObject::ConvertDB2DirectCustom(Texts* sPaths) {
    return ComBoundary([&] {
        if (!sPaths) return E_POINTER;
        Engine.ConvertDB2DirectCustom(*sPaths);
        return S_OK;
    });
}
// With every flag null, the path and its whole tree are added; `*Paths` needs at least one
// element, since an empty list is left unchanged.
HRESULT ScanEngineObject::Add2Paths(std::string* sPath, Texts* Paths, win::VARIANT_BOOL* bNotRecursive,
                                    win::VARIANT_BOOL* bDoNotAddThatPath, win::VARIANT_BOOL* bOnlyThatPath) {
    return ComBoundary([&] {
        if (!sPath || !Paths) return E_POINTER;
        Engine.Add2Paths(*sPath, *Paths, Flag(bNotRecursive), Flag(bDoNotAddThatPath), Flag(bOnlyThatPath));
        return S_OK;
    });
}
HRESULT ScanEngineObject::InitScanSessionLog() {
    return ComBoundary([&] {
        Engine.InitScanSessionLog();
        return S_OK;
    });
}
HRESULT ScanEngineObject::FinishScanSessionLog() {
    return ComBoundary([&] {
        Engine.FinishScanSessionLog();
        return S_OK;
    });
}
HRESULT ScanEngineObject::LoggString(std::string* sString) {
    return ComBoundary([&] {
        if (!sString) return E_POINTER;
        Engine.LoggString(*sString);
        return S_OK;
    });
}
// All three pointers are required, and `*result` is written only when the engine's call returns.
HRESULT ScanEngineObject::Test(std::string* sKey, std::string* sValueName, std::string* result) {
    return ComBoundary([&] {
        if (!sKey || !sValueName || !result) return E_POINTER;
        *result = Engine.Test(*sKey, *sValueName);
        return S_OK;
    });
}

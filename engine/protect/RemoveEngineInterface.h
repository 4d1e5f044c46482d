#pragma once
// RemoveEngine's class identifier and its default interface _RemoveEngine, the slots in the order
// the type library gives them. As for every engine interface, each parameter is passed by
// reference (a pointer; an optional one may be null) and the result comes back through the last
// one; RemoveFolder's path gains its trailing "\" in the caller's text.
#include <cstdint>
#include <string>

#include "os/ComBase.h"

namespace engine {

inline constexpr win::CLSID kClsidRemoveEngine = win::MakeGuid("{709323C0-A178-4528-973E-0211E9A58B3E}");
inline constexpr const char* kProgIdRemoveEngine = "Engine.RemoveEngine";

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

}  // namespace engine

#pragma once
// The four entry points of an in-process server, over the server's table of classes. Header
// only on purpose: compiled into each server library, the factories count that library's
// objects (DllCanUnloadNow) and dladdr finds that library's own file.
#include <string>
#include <vector>

#include "os/com/ComBase.h"
#include "os/com/ComError.h"
#include "os/com/ComRegistration.h"

// The only symbols a server library exports.
#define WIN_DLL_EXPORT extern "C" __attribute__((visibility("default")))

namespace win {

struct ServerClass {
    CLSID clsid;
    std::string name;
    std::string progId;  // empty: none
    bool creatable = true;
    // A new object with one reference.
    IUnknown* (*create)() = nullptr;
};

class ServerClassFactory final : public ComObject<IClassFactory> {
public:
    explicit ServerClassFactory(IUnknown* (*create)()) : create_(create) {}
    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        IUnknown* made = nullptr;
        const HRESULT hr = ComBoundary([&] {
            made = create_();
            return made ? S_OK : E_OUTOFMEMORY;
        });
        if (FAILED(hr)) return hr;
        const HRESULT q = made->QueryInterface(iid, object);
        made->Release();
        return q;
    }
    HRESULT LockServer(BOOL lock) override {
        if (lock)
            ++ModuleObjectCount();
        else
            --ModuleObjectCount();
        return S_OK;
    }

private:
    IUnknown* (*create_)();
};

inline HRESULT ServerGetClassObject(const std::vector<ServerClass>& classes, REFCLSID clsid, REFIID iid,
                                    void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    for (const auto& c : classes) {
        if (c.clsid != clsid || !c.creatable || !c.create) continue;
        auto factory = MakeComObject<ServerClassFactory>(c.create);
        return factory->QueryInterface(iid, object);
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

inline HRESULT ServerCanUnloadNow() { return ModuleObjectCount() == 0 ? S_OK : S_FALSE; }

// Registers every creatable class with the Windows path of the library holding `self` (one of
// its own functions).
inline HRESULT ServerRegister(const std::vector<ServerClass>& classes, const void* self) {
    const auto path = ModuleWindowsPath(self);
    if (!path) {
        SetErrorInfo({NumberFromHResult(SELFREG_E_CLASS), "DllRegisterServer",
                      "The server library is not a file of the machine"});
        return SELFREG_E_CLASS;
    }
    for (const auto& c : classes) {
        if (!c.creatable) continue;
        const HRESULT hr = RegisterClassServer({c.clsid, c.name, c.progId, *path});
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

// Removes the registrations of this library's classes (those still naming this library).
inline HRESULT ServerUnregister(const std::vector<ServerClass>& classes, const void* self) {
    const auto path = ModuleWindowsPath(self);
    if (!path) return SELFREG_E_CLASS;
    HRESULT result = S_OK;
    for (const auto& registered : ClassesOfServer(*path)) {
        for (const auto& c : classes) {
            if (c.clsid != registered.clsid) continue;
            const HRESULT hr = UnregisterClassServer(c.clsid);
            if (FAILED(hr)) result = hr;
        }
    }
    return result;
}

}  // namespace win

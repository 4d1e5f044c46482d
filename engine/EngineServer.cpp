// The entry points of the Engine in-process server; the only symbols Engine.dll exports.
#include "engine/EngineClasses.h"
#include "engine/platform/EngineModuleState.h"

WIN_DLL_EXPORT win::HRESULT DllGetClassObject(const win::CLSID& clsid, const win::IID& iid, void** object) {
    // Every object is made through here, so the engine's error traps report before any runs.
    InitEnginePlatform();
    return win::ServerGetClassObject(engine::EngineClassTable(), clsid, iid, object);
}

WIN_DLL_EXPORT win::HRESULT DllCanUnloadNow() { return win::ServerCanUnloadNow(); }

WIN_DLL_EXPORT win::HRESULT DllRegisterServer() {
    return win::ServerRegister(engine::EngineClassTable(), reinterpret_cast<const void*>(&DllRegisterServer));
}

WIN_DLL_EXPORT win::HRESULT DllUnregisterServer() {
    return win::ServerUnregister(engine::EngineClassTable(), reinterpret_cast<const void*>(&DllUnregisterServer));
}

// The LoadingEngine class as the Engine serves it (_LoadingEngine).
#include "engine/EngineClasses.h"
#include "engine/EngineInterfaces.h"
#include "engine/scan/LoadingEngine.h"
#include "os/com/ComBase.h"

namespace {

using win::ComBoundary;
using win::E_POINTER;
using win::HRESULT;
using win::S_OK;

// Wraps one LoadingEngine for callers through the _LoadingEngine interface. Every method runs
// inside ComBoundary and answers E_POINTER when its pointer is null; otherwise it passes the value
// through to Loader and returns S_OK.
class LoadingEngineObject final : public win::ComObject<engine::_LoadingEngine> {
public:
    HRESULT put_DataBasePath(std::string* v) override {
        return ComBoundary([&] {
            if (!v) return E_POINTER;
            Loader.DataBasePath(*v);
            return S_OK;
        });
    }
    HRESULT get_DataBasePath(std::string* v) override {
        return ComBoundary([&] {
            if (!v) return E_POINTER;
            *v = Loader.DataBasePath();
            return S_OK;
        });
    }
    HRESULT put_NormalLogFilePath(std::string* v) override {
        return ComBoundary([&] {
            if (!v) return E_POINTER;
            Loader.NormalLogFilePath(*v);
            return S_OK;
        });
    }
    HRESULT get_NormalLogFilePath(std::string* v) override {
        return ComBoundary([&] {
            if (!v) return E_POINTER;
            *v = Loader.NormalLogFilePath();
            return S_OK;
        });
    }
    // The HRESULT is S_OK whenever result is non-null, so the load's outcome reaches the caller
    // only as VARIANT_TRUE or VARIANT_FALSE in *result.
    HRESULT IntializeDB(win::VARIANT_BOOL* result) override {
        return ComBoundary([&] {
            if (!result) return E_POINTER;
            *result = Loader.IntializeDB() ? win::VARIANT_TRUE : win::VARIANT_FALSE;
            return S_OK;
        });
    }
    // The caller's vector is replaced by a copy of the loader's tables; it is not appended to.
    HRESULT GetStructures(std::vector<vantrell::SINGLE_STRUCT>* result) override {
        return ComBoundary([&] {
            if (!result) return E_POINTER;
            *result = Loader.GetStructures();
            return S_OK;
        });
    }
    HRESULT SaveLogString(std::string* s) override {
        return ComBoundary([&] {
            if (!s) return E_POINTER;
            Loader.SaveLogString(*s);
            return S_OK;
        });
    }

private:
    // The destructor is private, so outside code cannot delete the object directly; the factory
    // below creates it only on the heap.
    ~LoadingEngineObject() override = default;
    LoadingEngine Loader;
};

// Registers the class when static objects are initialised: its class id, name and ProgID, and a
// factory that returns each new object as an IUnknown pointer.
engine::EngineClassEntry gLoadingEngineClass({engine::kClsidLoadingEngine, "LoadingEngine", engine::kProgIdLoadingEngine, true,
                                [] { return static_cast<win::IUnknown*>(new LoadingEngineObject()); }});

}  // namespace

// A small in-process server for the COM tests. When $VANTRELL_TEST_MARKERS names a folder, loading
// the library writes "loaded" there and DllUnregisterServer writes "unregistered", so a test can
// prove that the library was never run.
#include <cstdlib>
#include <fstream>
#include <string>

#include "os/com/ComEvents.h"
#include "os/com/ComServer.h"
#include "tests/os/com_server/TestInterfaces.h"

namespace {

using win::HRESULT;

// Does nothing when the variable is unset or empty; otherwise it creates or overwrites a file with
// the given name inside that folder, so a test only has to check whether the file exists.
void WriteMarker(const char* name) {
    const char* folder = std::getenv("VANTRELL_TEST_MARKERS");
    if (!folder || !*folder) return;
    std::ofstream(std::string(folder) + "/" + name) << "run\n";
}

// A namespace-scope object, so its constructor runs during static initialization when the library
// is loaded, before any export is called, and that is what writes the "loaded" marker.
struct LoadMarker {
    LoadMarker() { WriteMarker("loaded"); }
} loadMarker;

class TestObject final : public win::ComObject<comtest::ITestObject, win::IConnectionPointContainer> {
public:
    HRESULT Add(win::LONG a, win::LONG b, win::LONG* sum) override {
        return win::ComBoundary([&] {
            // A null result pointer is reported through Raise inside ComBoundary instead of being
            // written through.
            if (!sum) win::Raise(win::vbErrInvalidProcedureCall, "TestObject", "No result slot");
            *sum = a + b;
            return win::S_OK;
        });
    }
    HRESULT Fail(win::LONG number, const char* description) override {
        // Every call reports the caller's own number and description through Raise, so a test can
        // check how an error of its choosing crosses the boundary.
        return win::ComBoundary([&]() -> HRESULT { win::Raise(number, "TestObject", description); });
    }
    HRESULT Fire(win::LONG value) override {
        // Hands the value to events_, which calls Fired on its sinks; Fire returns S_OK whatever
        // the sinks do.
        events_.Raise([&](comtest::ITestEvents* sink) { sink->Fired(value); });
        return win::S_OK;
    }
    HRESULT LiveObjects(win::LONG* count) override {
        *count = static_cast<win::LONG>(win::ModuleObjectCount().load());
        return win::S_OK;
    }
    HRESULT FindConnectionPoint(const win::IID& iid, win::IConnectionPoint** point) override {
        return win::FindConnectionPointIn(iid, point, events_);
    }

private:
    win::ConnectionPoint<comtest::ITestEvents> events_{Unknown()};
};

// Built once on first use and shared by class-object lookup, registration and unregistration.
// TestObject carries a true flag and a factory; HiddenObject has a false flag and no factory.
const std::vector<win::ServerClass>& Classes() {
    static const std::vector<win::ServerClass> classes = {
        {comtest::kClsidTestObject, "TestObject", comtest::kProgIdTestObject, true,
         [] { return static_cast<win::IUnknown*>(static_cast<comtest::ITestObject*>(new TestObject)); }},
        {comtest::kClsidHiddenObject, "HiddenObject", "VantrellTest.Hidden", false, nullptr},
    };
    return classes;
}

}  // namespace

WIN_DLL_EXPORT win::HRESULT DllGetClassObject(const win::CLSID& clsid, const win::IID& iid, void** object) {
    return win::ServerGetClassObject(Classes(), clsid, iid, object);
}

WIN_DLL_EXPORT win::HRESULT DllCanUnloadNow() { return win::ServerCanUnloadNow(); }

WIN_DLL_EXPORT win::HRESULT DllRegisterServer() {
    // Along with the class table, the address of an export inside this library is passed to
    // ServerRegister.
    return win::ServerRegister(Classes(), reinterpret_cast<const void*>(&DllRegisterServer));
}

WIN_DLL_EXPORT win::HRESULT DllUnregisterServer() {
    // The marker is written before ServerUnregister runs, so it appears whatever that call
    // returns.
    WriteMarker("unregistered");
    return win::ServerUnregister(Classes(), reinterpret_cast<const void*>(&DllUnregisterServer));
}

// Worker classes for the controller tests: TestWorker registers, reports into its probe and
// waits as its mode says; TestNotAWorker lacks the worker interface.
#include <cstdlib>
#include <string>

#include "engine/platform/ThreadLaunch.h"
#include "os/com/ComServer.h"
#include "os/processes/Threads.h"
#include "tests/engine/platform/workers/TestWorkerProbe.h"

namespace {

using namespace win;

class TestWorker final : public ComObject<_ThreadLaunch> {
public:
    // Registers with the controller, passing its own stop flag, then reads the probe address as
    // the decimal number at the start of the start data. With no data, or no address, it returns
    // the registration result and touches no probe.
    HRESULT Go(_ThreadControl** Controller, LONG ThreadDataCookie, LONG* result) override {
        *result = 0;
        ThreadStartData data;
        TestWorkerProbe* probe = nullptr;
        const HRESULT hr = (*Controller)->RegisterNewThread(ThreadDataCookie, flag_, Controller, &data);
        if (data) probe = reinterpret_cast<TestWorkerProbe*>(std::strtoull(data->c_str(), nullptr, 10));
        if (probe == nullptr) return hr;
        probe->hadData = data.has_value();
        probe->data = data.value_or("");
        // Records whether RegisterNewThread set the caller's controller pointer to null.
        probe->controllerCleared = *Controller == nullptr;
        probe->registerResult = hr;
        probe->registered = true;
        // The worker waits only after a successful registration: on release alone, or in stoppable
        // mode on release or the stop flag.
        if (SUCCEEDED(hr)) {
            const bool stoppable = data && data->find("#stoppable") != std::string::npos;
            if (stoppable)
                WaitWithStop(1, &probe->release, INFINITE);
            else
                WaitForSingleObject(probe->release, INFINITE);
        }
        // The stop flag's final value is stored before ended is set, so a test that sees ended can
        // read flagAtEnd.
        probe->flagAtEnd = flag_->load();
        probe->ended = true;
        return hr;
    }

private:
    ThreadStopFlag flag_ = std::make_shared<std::atomic<LONG>>(0);
};

// Offers only IClassFactory, and CreateInstance always fails, so a controller cannot get the
// worker interface from it.
class NotAWorker final : public ComObject<IClassFactory> {
public:
    HRESULT CreateInstance(IUnknown*, REFIID, void**) override { return E_NOTIMPL; }
    HRESULT LockServer(BOOL) override { return S_OK; }
};

// A function-local static, so the class table is built on first use.
std::vector<ServerClass>& Classes() {
    static std::vector<ServerClass> classes{
        {kClsidTestWorker, "TestWorker", "", true, []() -> IUnknown* { return new TestWorker(); }},
        {kClsidTestNotAWorker, "TestNotAWorker", "", true, []() -> IUnknown* { return new NotAWorker(); }},
    };
    return classes;
}

}  // namespace

// The COM entry points hand out the two test classes through the shared server helpers.
WIN_DLL_EXPORT HRESULT DllGetClassObject(const CLSID& clsid, const IID& iid, void** object) {
    return ServerGetClassObject(Classes(), clsid, iid, object);
}
WIN_DLL_EXPORT HRESULT DllCanUnloadNow() { return ServerCanUnloadNow(); }

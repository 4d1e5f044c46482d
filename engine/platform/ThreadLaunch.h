#pragma once
// The interfaces of the engine's worker threads: the controller a worker registers with
// (`_ThreadControl`, which crosses threads through its proxy) and the one method a worker class
// implements (`_ThreadLaunch`).
#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "os/com/ComBase.h"

// What a creator hands to its thread: a text, or nothing (Empty).
using ThreadStartData = std::optional<std::string>;

// A worker's stop flag: owned by the worker, shared with its controller, which increments it
// once to ask the worker to stop (nonzero: a stop was requested).
using ThreadStopFlag = std::shared_ptr<std::atomic<win::LONG>>;

inline constexpr win::CLSID kClsidThreadControl = win::MakeGuid("{35C906C0-5F8C-4141-AC78-259FEF17354B}");
inline constexpr win::CLSID kClsidThreadLaunch = win::MakeGuid("{1E940E38-1A41-46A0-9959-4126FB612235}");

class _ThreadControl : public win::IUnknown {
public:
    static constexpr win::IID kIid = win::MakeGuid("{89DAD601-3B4C-462D-8382-384E3AC6922D}");
    // Called by a worker from its own thread at the start of Go; runs on the controller's
    // thread. Stores the stop flag in the record of `ThreadDataCookie`, moves the start data into
    // `Data` (may be null) and releases the caller's reference in `ThreadControl` (set to null).
    // A cookie of no living record fails with run-time error 5.
    virtual win::HRESULT RegisterNewThread(win::LONG ThreadDataCookie, ThreadStopFlag ThreadSignalPointer,
                                           _ThreadControl** ThreadControl, ThreadStartData* Data) = 0;

protected:
    ~_ThreadControl() = default;
};

class _ThreadLaunch : public win::IUnknown {
public:
    static constexpr win::IID kIid = win::MakeGuid("{5D7C308A-64EC-42EF-B806-57250A524D8D}");
    // The thread's life; `Controller` is this thread's reference to its controller.
    virtual win::HRESULT Go(_ThreadControl** Controller, win::LONG ThreadDataCookie, win::LONG* result) = 0;

protected:
    ~_ThreadLaunch() = default;
};

// The type library's own ThreadLaunch: its Go does nothing.
class ThreadLaunch : public win::ComObject<_ThreadLaunch> {
public:
    win::HRESULT Go(_ThreadControl**, win::LONG, win::LONG* result) override {
        if (result != nullptr) *result = 0;
        return win::S_OK;
    }
};

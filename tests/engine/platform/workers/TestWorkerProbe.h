#pragma once
// What the test worker and the controller tests share: the test passes the address of a probe in
// the start data ("<address>#<mode>"); the worker fills it from its thread.
#include <atomic>
#include <string>

#include "os/com/ComBase.h"

inline constexpr win::CLSID kClsidTestWorker = win::MakeGuid("{7D0E3B2A-5C41-4F8E-9A6B-1F2E3D4C5B6A}");
inline constexpr win::CLSID kClsidTestNotAWorker = win::MakeGuid("{7D0E3B2A-5C41-4F8E-9A6B-1F2E3D4C5B6B}");

struct TestWorkerProbe {
    // Set by the test: the worker's Go returns once it is set ("hold"), or also once the
    // thread is asked to stop ("stoppable").
    win::HANDLE release = nullptr;
    std::atomic<bool> registered{false};  // RegisterNewThread returned (see result)
    std::atomic<win::HRESULT> registerResult{0};
    std::atomic<bool> controllerCleared{false};
    std::atomic<bool> hadData{false};
    std::string data;  // written before `registered` is set
    std::atomic<long> flagAtEnd{-1};
    std::atomic<bool> ended{false};
};

/*
 * Implements every event of the scan engine's event interface as a handler that ignores its
 * arguments and returns S_OK. A sink derived from it overrides only the events it measures and
 * inherits this behaviour for all the others. Because it is a ComObject of that interface, it can
 * be made with MakeComObject and advised on an engine like any other event sink.
 */
#pragma once
// A listener of a scan's events that takes every event and does nothing; the benchmarks' own
// listeners override the events they weigh.
#include <cstdint>
#include <string>

#include "engine/EngineInterfaces.h"
#include "os/com/ComBase.h"

namespace vantrell::bench {

// The base is ComObject over the event interface __ScanEngine, which is the interface id the
// benchmarks pass to AdviseSink when they attach a sink. None of these handlers dereferences its
// pointer arguments, so an event raised with any arguments costs only the call.
class QuietScanSink : public win::ComObject<engine::__ScanEngine> {
public:
    using HRESULT = win::HRESULT;
    HRESULT InitializeScanning(std::string*) override { return win::S_OK; }
    HRESULT StartScanningMemory() override { return win::S_OK; }
    HRESULT StartScanningRegistry() override { return win::S_OK; }
    HRESULT StartScanningFilesFolders() override { return win::S_OK; }
    HRESULT StartScanningCookies() override { return win::S_OK; }
    HRESULT CurrentScannedProcess(std::string*) override { return win::S_OK; }
    HRESULT CurrentScannedRegItem(std::string*) override { return win::S_OK; }
    HRESULT CurrentScannedFileFolder(std::string*) override { return win::S_OK; }
    HRESULT CurrentScannedCookie(std::string*) override { return win::S_OK; }
    HRESULT SpyProcessFound(win::LONG*, std::int16_t*, std::int16_t*) override { return win::S_OK; }
    HRESULT SpyRegItemFound(win::LONG*, std::int16_t*, std::int16_t*) override { return win::S_OK; }
    HRESULT SpyFileFolderFound(win::LONG*, std::int16_t*, std::int16_t*) override { return win::S_OK; }
    HRESULT SpyCookieFound(win::LONG*, std::int16_t*, std::int16_t*) override { return win::S_OK; }
    HRESULT ScanFinished() override { return win::S_OK; }
    HRESULT ScanError(win::ErrorInfo*, std::string*) override { return win::S_OK; }
};

}  // namespace vantrell::bench

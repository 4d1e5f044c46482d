#pragma once
// A __ScanEngine sink for the engine's tests: records every event as one text line and can run a
// hook on each event (to stop the scan from a handler, for instance).
#include <functional>
#include <string>
#include <vector>

#include "engine/EngineInterfaces.h"
#include "os/com/ComBase.h"

class ScanEventRecorder final : public win::ComObject<engine::__ScanEngine> {
public:
    using HRESULT = win::HRESULT;
    std::vector<std::string> events;
    std::function<void(const std::string&)> onEvent;
    // Changes every text it is handed, after recording it, as a handler may: texts go by reference.
    bool changesTexts = false;

    // Only the start, title, found and finish events: what the driver and recorder decide.
    std::vector<std::string> Milestones() const {
        std::vector<std::string> kept;
        for (const auto& e : events)
            if (e.rfind("CurrentScanned", 0) != 0) kept.push_back(e);
        return kept;
    }

    HRESULT InitializeScanning(std::string* s) override { return Add("InitializeScanning " + *s); }
    HRESULT StartScanningMemory() override { return Add("StartScanningMemory"); }
    HRESULT StartScanningRegistry() override { return Add("StartScanningRegistry"); }
    HRESULT StartScanningFilesFolders() override { return Add("StartScanningFilesFolders"); }
    HRESULT StartScanningCookies() override { return Add("StartScanningCookies"); }
    HRESULT CurrentScannedProcess(std::string* s) override { return Add("CurrentScannedProcess " + Take(s)); }
    HRESULT CurrentScannedRegItem(std::string* s) override { return Add("CurrentScannedRegItem " + Take(s)); }
    HRESULT CurrentScannedFileFolder(std::string* s) override { return Add("CurrentScannedFileFolder " + Take(s)); }
    HRESULT CurrentScannedCookie(std::string* s) override { return Add("CurrentScannedCookie " + Take(s)); }
    HRESULT SpyProcessFound(win::LONG* r, std::int16_t* f, std::int16_t* i) override { return Found("SpyProcessFound", r, f, i); }
    HRESULT SpyRegItemFound(win::LONG* r, std::int16_t* f, std::int16_t* i) override { return Found("SpyRegItemFound", r, f, i); }
    HRESULT SpyFileFolderFound(win::LONG* r, std::int16_t* f, std::int16_t* i) override {
        return Found("SpyFileFolderFound", r, f, i);
    }
    HRESULT SpyCookieFound(win::LONG* r, std::int16_t* f, std::int16_t* i) override { return Found("SpyCookieFound", r, f, i); }
    HRESULT ScanFinished() override { return Add("ScanFinished"); }
    HRESULT ScanError(win::ErrorInfo*, std::string*) override { return Add("ScanError"); }

private:
    std::string Take(std::string* s) const {
        std::string text = *s;
        if (changesTexts) s->assign("changed");
        return text;
    }
    HRESULT Add(std::string e) {
        events.push_back(e);
        if (onEvent) onEvent(e);
        return win::S_OK;
    }
    HRESULT Found(const char* name, win::LONG* r, std::int16_t* f, std::int16_t* i) {
        return Add(std::string(name) + " " + std::to_string(*r) + " " + std::to_string(*f) + " " + std::to_string(*i));
    }
};

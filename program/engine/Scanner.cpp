/*
 * Connects a ScanEngine to a ScanEvents receiver: the constructor creates the engine, wraps the
 * receiver in a Sink and advises it as the engine's event sink. Each Sink method forwards one
 * engine event through Pass. Detach cuts the receiver off before unadvising, and the destructor
 * does the same, so no event reaches the receiver afterwards.
 */
#include "program/engine/Scanner.h"

#include "engine/EngineInterfaces.h"
#include "os/com/ComEvents.h"
#include "program/engine/EngineClient.h"

namespace vantrell::engine_client {

// Hands the engine's events to the receiver until it is detached.
class Scanner::Sink final : public win::ComObject<engine::__ScanEngine> {
public:
    // Holds a raw pointer, so the receiver must outlive the sink or be detached first.
    explicit Sink(ScanEvents& events) : events_(&events) {}
    void Detach() { events_ = nullptr; }
    using HRESULT = win::HRESULT;
    HRESULT InitializeScanning(std::string* s) override {
        return Pass([&] { events_->InitializeScanning(*s); });
    }
    HRESULT StartScanningMemory() override {
        return Pass([&] { events_->StartScanningMemory(); });
    }
    HRESULT StartScanningRegistry() override {
        return Pass([&] { events_->StartScanningRegistry(); });
    }
    HRESULT StartScanningFilesFolders() override {
        return Pass([&] { events_->StartScanningFilesFolders(); });
    }
    HRESULT StartScanningCookies() override {
        return Pass([&] { events_->StartScanningCookies(); });
    }
    HRESULT CurrentScannedProcess(std::string* s) override {
        return Pass([&] { events_->CurrentScannedProcess(*s); });
    }
    HRESULT CurrentScannedRegItem(std::string* s) override {
        return Pass([&] { events_->CurrentScannedRegItem(*s); });
    }
    HRESULT CurrentScannedFileFolder(std::string* s) override {
        return Pass([&] { events_->CurrentScannedFileFolder(*s); });
    }
    HRESULT CurrentScannedCookie(std::string* s) override {
        return Pass([&] { events_->CurrentScannedCookie(*s); });
    }
    // The engine's three pointer arguments are not read; the receiver learns only that something
    // was found.
    HRESULT SpyProcessFound(win::LONG*, std::int16_t*, std::int16_t*) override {
        return Pass([&] { events_->SpyProcessFound(); });
    }
    HRESULT SpyRegItemFound(win::LONG*, std::int16_t*, std::int16_t*) override {
        return Pass([&] { events_->SpyRegItemFound(); });
    }
    HRESULT SpyFileFolderFound(win::LONG*, std::int16_t*, std::int16_t*) override {
        return Pass([&] { events_->SpyFileFolderFound(); });
    }
    HRESULT SpyCookieFound(win::LONG*, std::int16_t*, std::int16_t*) override {
        return Pass([&] { events_->SpyCookieFound(); });
    }
    HRESULT ScanFinished() override {
        return Pass([&] { events_->ScanFinished(); });
    }
    HRESULT ScanError(win::ErrorInfo* e, std::string* extra) override {
        // A null `extra` reaches the receiver as empty text, while `e` is passed on as given,
        // possibly null.
        return Pass([&] { events_->ScanError(e, extra ? *extra : std::string()); });
    }

private:
    // No exception crosses back into the engine.
    template <class F>
    HRESULT Pass(F&& f) noexcept {
        // After Detach every event returns success without calling the receiver. An exception of
        // any type becomes E_FAIL.
        if (events_ == nullptr) return win::S_OK;
        try {
            f();
            return win::S_OK;
        } catch (...) {
            return win::E_FAIL;
        }
    }
    ScanEvents* events_;
};

Scanner::Scanner(ScanEvents& events) {
    win::ComPtr<engine::_ScanEngine> scan = CreateEngineObject<engine::_ScanEngine>(engine::kClsidScanEngine);
    auto sink = win::MakeComObject<Sink>(events);
    // The engine and sink are stored only after advising succeeds. If advising throws, both local
    // references release their objects.
    win::CheckHResult(win::AdviseSink(scan.Get(), engine::__ScanEngine::kIid, sink.Get(), &cookie_));
    engine_ = scan;
    sink_ = sink;
}

Scanner::~Scanner() { Detach(); }

void Scanner::Detach() {
    // A second Detach, or the destructor after an explicit one, finds `sink_` empty and does
    // nothing.
    if (!sink_) return;
    // The sink is cut off first, so the receiver gets nothing even while the connection is being
    // removed.
    sink_->Detach();
    win::UnadviseSink(engine_.Get(), engine::__ScanEngine::kIid, cookie_);
    sink_.Reset();
}

void Scanner::SetProperties(const ScanProperties& p) {
    using S = engine::_ScanEngine;
    // For example, IsDeepMode = false sends VARIANT_FALSE, while an empty IsScanReg sends nothing.
    const auto put = [&](win::HRESULT (S::*property)(win::VARIANT_BOOL*), std::optional<bool> value) {
        if (!value) return;
        win::VARIANT_BOOL v = *value ? win::VARIANT_TRUE : win::VARIANT_FALSE;
        win::CheckHResult((engine_.Get()->*property)(&v));
    };
    std::string folder = p.SetDBParentFolder;
    win::CheckHResult(engine_->put_SetDBParentFolder(&folder));
    put(&S::put_IsSuspendMemPro, p.IsSuspendMemPro);
    put(&S::put_IsDeepMode, p.IsDeepMode);
    put(&S::put_IsCustomScan, p.IsCustomScan);
    put(&S::put_IsScanMemory, p.IsScanMemory);
    put(&S::put_IsDeepCustomScanMemory, p.IsDeepCustomScanMemory);
    put(&S::put_IsScanReg, p.IsScanReg);
    put(&S::put_IsDeepCustomScanRegistry, p.IsDeepCustomScanRegistry);
    put(&S::put_IsScanCookies, p.IsScanCookies);
    put(&S::put_IsScanFilesFolders, p.IsScanFilesFolders);
    // Each path is copied because the engine takes a non-const pointer. The first failing add
    // throws, which leaves the later paths and properties unset.
    for (std::string path : p.CustomFolderPaths) win::CheckHResult(engine_->AddCustomFolderPath(&path));
    put(&S::put_IsAdvanced, p.IsAdvanced);
    put(&S::put_IsScanAllusersAccounts, p.IsScanAllusersAccounts);
}

ADODB::RecordsetPtr Scanner::StartScan(std::vector<DB_THREAT>& Infected) {
    ADODB::RecordsetPtr results;
    // The local reference keeps the engine alive for the whole call, even if an event handler
    // running inside StartScan destroys the Scanner.
    win::ComPtr<engine::_ScanEngine> engine = engine_;
    win::CheckHResult(engine->StartScan(&Infected, &results));
    return results;
}

void Scanner::StopScan() { win::CheckHResult(engine_->StopScan()); }

}  // namespace vantrell::engine_client

#pragma once
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

#include "engine/EngineInterfaces.h"
#include "os/com/ComEvents.h"
#include "tools/enginectl/ChunkWriter.h"

// Prints each event, in the order the events arrive; the lines are written in large chunks by a
// thread of their own (a scan prints a million of them), and all of them by the time the scan ends.
class PrintingSink final : public win::ComObject<engine::__ScanEngine> {
public:
    using HRESULT = win::HRESULT;
    explicit PrintingSink(int fd) : out_(fd) {}
    void Flush() { out_.Flush(); }
    HRESULT InitializeScanning(std::string* sTitle) override { return Line("InitializeScanning", {*sTitle}); }
    HRESULT StartScanningMemory() override { return Line("StartScanningMemory", {}); }
    HRESULT StartScanningRegistry() override { return Line("StartScanningRegistry", {}); }
    HRESULT StartScanningFilesFolders() override { return Line("StartScanningFilesFolders", {}); }
    HRESULT StartScanningCookies() override { return Line("StartScanningCookies", {}); }
    HRESULT CurrentScannedProcess(std::string* s) override { return Current("event CurrentScannedProcess\t", *s); }
    HRESULT CurrentScannedRegItem(std::string* s) override { return Current("event CurrentScannedRegItem\t", *s); }
    HRESULT CurrentScannedFileFolder(std::string* s) override {
        return Current("event CurrentScannedFileFolder\t", *s);
    }
    HRESULT CurrentScannedCookie(std::string* s) override { return Current("event CurrentScannedCookie\t", *s); }
    HRESULT SpyProcessFound(win::LONG* r, std::int16_t* f, std::int16_t* i) override {
        return Found("SpyProcessFound", r, f, i);
    }
    HRESULT SpyRegItemFound(win::LONG* r, std::int16_t* f, std::int16_t* i) override {
        return Found("SpyRegItemFound", r, f, i);
    }
    HRESULT SpyFileFolderFound(win::LONG* r, std::int16_t* f, std::int16_t* i) override {
        return Found("SpyFileFolderFound", r, f, i);
    }
    HRESULT SpyCookieFound(win::LONG* r, std::int16_t* f, std::int16_t* i) override {
        return Found("SpyCookieFound", r, f, i);
    }
    HRESULT ScanFinished() override {
        Line("ScanFinished", {});
        Flush();
        return win::S_OK;
    }
    HRESULT ScanError(win::ErrorInfo* e, std::string* extra) override {
        return Line("ScanError", {std::to_string(e ? e->Number : 0), extra ? *extra : ""});
    }

private:
    static constexpr std::string_view kEvent = "event ";
    // The line is formatted straight into the output: a scan prints a million of them.
    HRESULT Line(std::string_view name, std::initializer_list<std::string_view> args) {
        std::size_t size = kEvent.size() + name.size() + 1;
        for (const auto a : args) size += 1 + a.size();
        char* p = std::copy(kEvent.begin(), kEvent.end(), out_.Room(size));
        p = std::copy(name.begin(), name.end(), p);
        for (const auto a : args) {
            *p++ = '\t';
            p = std::copy(a.begin(), a.end(), p);
        }
        *p = '\n';
        return win::S_OK;
    }
    // A "current item" line: all before its text is one constant, copied without a call.
    template <std::size_t N>
    HRESULT Current(const char (&head)[N], const std::string& text) {
        const std::size_t size = (N - 1) + text.size() + 1;
        char* const at = out_.Room(size);
        std::memcpy(at, head, N - 1);
        std::memcpy(at + N - 1, text.data(), text.size());
        at[size - 1] = '\n';
        return win::S_OK;
    }
    HRESULT Found(std::string_view name, win::LONG* r, std::int16_t* f, std::int16_t* i) {
        return Line(name, {std::to_string(*r), std::to_string(*f), std::to_string(*i)});
    }
    ChunkWriter out_;
};

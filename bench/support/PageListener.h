#pragma once
// A listener that takes a scan's events as the program's scan page does between its redraws: it
// counts the items examined and keeps the one last examined.
#include <cstdint>
#include <string>

#include "bench/support/QuietScanSink.h"

namespace vantrell::bench {

class PageListener : public QuietScanSink {
public:
    HRESULT CurrentScannedFileFolder(std::string* s) override { return Examined(scanned, *s); }
    HRESULT CurrentScannedRegItem(std::string* s) override { return Examined(regItems, *s); }
    HRESULT CurrentScannedCookie(std::string* s) override { return Examined(scanned, *s); }
    HRESULT CurrentScannedProcess(std::string* s) override { return Examined(processes, *s); }
    HRESULT SpyFileFolderFound(win::LONG*, std::int16_t*, std::int16_t*) override {
        ++found;
        return win::S_OK;
    }

    long scanned = 0;
    long regItems = 0;
    long processes = 0;
    long found = 0;
    std::string current;

private:
    HRESULT Examined(long& counter, const std::string& item) {
        ++counter;
        current = item;
        return win::S_OK;
    }
};

}  // namespace vantrell::bench

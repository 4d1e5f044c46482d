#pragma once
// A listener that takes a scan's events as the program's scan page does between its redraws: it
// counts them and keeps the item last examined.
#include <cstdint>
#include <string>

#include "bench/support/QuietScanSink.h"

namespace vantrell::bench {

class PageListener final : public QuietScanSink {
public:
    HRESULT CurrentScannedFileFolder(std::string* s) override {
        ++scanned;
        current = *s;
        return win::S_OK;
    }
    HRESULT SpyFileFolderFound(win::LONG*, std::int16_t*, std::int16_t*) override {
        ++found;
        return win::S_OK;
    }

    long scanned = 0;
    long found = 0;
    std::string current;
};

}  // namespace vantrell::bench

#include "engine/scan/RegValueIndex.h"

#include "common/modReg.h"
#include "os/registry/Registry.h"
#include "os/types/Text.h"
#include "os/types/WinError.h"

bool RegValueIndex::ValueMissing(std::string& sKeyPath, const std::string& sValueName) {
    const Listing& listing = ListingOf(sKeyPath);
    if (!listing.usable) return false;
    if (!listing.opened) return true;
    // The key alone, or a name the open would cut at a NUL: left to the caller's open.
    if (sValueName.empty() || sValueName.find('\0') != std::string::npos) return false;
    lowerName_.assign(sValueName);
    for (char& c : lowerName_) c = win::ToLowerAscii(c);
    return listing.lowerNames.count(lowerName_) == 0;
}

const RegValueIndex::Listing& RegValueIndex::ListingOf(std::string& sKeyPath) {
    const win::HKEY root = modReg::OpenableRoot(sKeyPath, subKey_);
    // Definitions name their values in runs under one key: the last key's text, as rewritten, is
    // checked first.
    if (last_ != nullptr && sKeyPath == lastPath_) return *last_;
    lastPath_.assign(sKeyPath);
    id_.assign(sKeyPath);
    for (char& c : id_) c = win::ToLowerAscii(c);
    if (const auto found = listings_.find(id_); found != listings_.end()) return *(last_ = &found->second);
    Listing& listing = listings_[id_];
    last_ = &listing;
    // A key that does not open holds no value for the value routines, whatever stopped the open.
    listing.usable = true;
    if (root == nullptr) return listing;
    win::HKEY key = nullptr;
    try {
        if (win::RegOpenKeyEx(root, subKey_.c_str(), 0, static_cast<win::REGSAM>(modReg::KEY_MASK_VALUES), &key) != 0)
            return listing;
        listing.opened = true;
        std::string name(win::MAX_VALUE_NAME + 1, '\0');
        win::LONG rc = 0;
        for (win::DWORD i = 0;; ++i) {
            win::DWORD size = static_cast<win::DWORD>(name.size());
            rc = win::RegEnumValue(key, i, name.data(), &size, nullptr, nullptr, nullptr, nullptr);
            if (rc != 0) break;
            std::string lower(name.data(), size);
            for (char& c : lower) c = win::ToLowerAscii(c);
            listing.lowerNames.insert(std::move(lower));
        }
        // A listing cut short answers nothing itself.
        listing.usable = rc == static_cast<win::LONG>(win::ERROR_NO_MORE_ITEMS);
    } catch (...) {
        // The caller's own open meets the failure and reports it as it always has.
        listing.usable = false;
    }
    // Out here so that a listing that throws lets go of the key too.
    if (key != nullptr) win::RegCloseKey(key);
    return listing;
}

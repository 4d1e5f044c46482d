#include "engine/scan/RegKeyIndex.h"

#include <cstdint>

#include "common/modReg.h"
#include "os/registry/Registry.h"
#include "os/types/Text.h"
#include "os/types/WinError.h"

bool RegKeyIndex::KeyExists(std::string& sKeyPath) {
    std::string subKey;
    const win::HKEY root = modReg::OpenableRoot(sKeyPath, subKey);
    if (root == nullptr) return false;
    // The registry skips empty parts of a path; the parent is what comes before the last name.
    std::string sParent, sLowerParent, sLeaf;
    for (const std::string& part : win::Split(subKey, '\\')) {
        if (part.empty()) continue;
        if (part.size() > win::MAX_KEY_NAME) return modReg::IsRegKey_ValueExist(sKeyPath, "") == 0;
        if (!sLeaf.empty()) {
            if (!sParent.empty()) sParent += '\\';
            sParent += sLeaf;
        }
        sLeaf = part;
    }
    if (sLeaf.empty()) return modReg::IsRegKey_ValueExist(sKeyPath, "") == 0;
    sLowerParent = win::ToLower(sParent);
    const Listing& listing = ListingOf(root, sParent, sLowerParent);
    if (listing.usable && listing.lowerNames.count(win::ToLower(sLeaf)) == 0) return false;
    return modReg::IsRegKey_ValueExist(sKeyPath, "") == 0;
}

const RegKeyIndex::Listing& RegKeyIndex::ListingOf(win::HKEY root, const std::string& sParent,
                                                   const std::string& sLowerParent) {
    std::string id = std::to_string(reinterpret_cast<std::uintptr_t>(root));
    id.append(1, ':').append(sLowerParent);
    const auto [at, added] = listings_.try_emplace(std::move(id));
    Listing& listing = at->second;
    if (!added) return listing;
    win::HKEY key = nullptr;
    const win::LONG opened =
        win::RegOpenKeyEx(root, sParent.c_str(), 0, static_cast<win::REGSAM>(modReg::KEY_MASK_VALUES), &key);
    // A parent that is not there holds nothing; anything else is asked probe by probe.
    if (opened != 0) {
        listing.usable = opened == static_cast<win::LONG>(win::ERROR_FILE_NOT_FOUND);
        return listing;
    }
    char name[win::MAX_KEY_NAME + 1];
    win::LONG rc = 0;
    for (win::DWORD i = 0;; ++i) {
        win::DWORD size = sizeof name;
        rc = win::RegEnumKeyEx(key, i, name, &size, nullptr, nullptr, nullptr, nullptr);
        if (rc != 0) break;
        listing.lowerNames.insert(win::ToLower(std::string(name, size)));
    }
    win::RegCloseKey(key);
    // A listing cut short answers nothing itself.
    listing.usable = rc == static_cast<win::LONG>(win::ERROR_NO_MORE_ITEMS);
    return listing;
}

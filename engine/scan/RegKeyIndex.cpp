#include "engine/scan/RegKeyIndex.h"

#include "common/modReg.h"
#include "os/registry/Registry.h"
#include "os/types/Text.h"
#include "os/types/WinError.h"

bool RegKeyIndex::KeyExists(std::string& sKeyPath) {
    const win::HKEY root = modReg::OpenableRoot(sKeyPath, subKey_);
    if (root == nullptr) return false;
    // The registry skips empty parts of a path; the parent is what comes before the last name.
    std::string_view rest = subKey_;
    while (!rest.empty() && rest.back() == '\\') rest.remove_suffix(1);
    const std::size_t cut = rest.rfind('\\');
    const std::string_view leaf = cut == std::string_view::npos ? rest : rest.substr(cut + 1);
    const std::string_view parent = cut == std::string_view::npos ? std::string_view() : rest.substr(0, cut);
    // A name too long for the registry, anywhere in the path, is left to the open.
    std::size_t part = 0;
    for (std::size_t i = 0; i <= rest.size(); ++i) {
        if (i < rest.size() && rest[i] != '\\') continue;
        if (i - part > win::MAX_KEY_NAME) return modReg::IsRegKey_ValueExist(sKeyPath, "") == 0;
        part = i + 1;
    }
    if (leaf.empty()) return modReg::IsRegKey_ValueExist(sKeyPath, "") == 0;
    const Listing& listing = ListingOf(root, parent);
    if (listing.usable) {
        lowerLeaf_.assign(leaf);
        for (char& c : lowerLeaf_) c = win::ToLowerAscii(c);
        if (listing.lowerNames.count(lowerLeaf_) == 0) return false;
    }
    return modReg::IsRegKey_ValueExist(sKeyPath, "") == 0;
}

const RegKeyIndex::Listing& RegKeyIndex::ListingOf(win::HKEY root, std::string_view sParent) {
    // Definitions name their keys in runs under one parent: the last parent's text, as given, is
    // checked first.
    if (last_ != nullptr && root == lastRoot_ && sParent == lastParent_) return *last_;
    lastRoot_ = root;
    lastParent_.assign(sParent);
    last_ = &ListingAfresh(root, sParent);
    return *last_;
}

const RegKeyIndex::Listing& RegKeyIndex::ListingAfresh(win::HKEY root, std::string_view sParent) {
    // Empty parts of the parent's path name the same key as without them.
    id_.assign(reinterpret_cast<const char*>(&root), sizeof root);
    for (std::size_t i = 0; i < sParent.size(); ++i) {
        if (sParent[i] == '\\' && (id_.size() == sizeof root || id_.back() == '\\')) continue;
        id_ += win::ToLowerAscii(sParent[i]);
    }
    if (const auto found = listings_.find(id_); found != listings_.end()) return found->second;
    Listing& listing = listings_[id_];
    const std::string parent(sParent);
    win::HKEY key = nullptr;
    const win::LONG opened =
        win::RegOpenKeyEx(root, parent.c_str(), 0, static_cast<win::REGSAM>(modReg::KEY_MASK_VALUES), &key);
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

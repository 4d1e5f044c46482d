#pragma once
// One listing per parent key for the key pass: definitions name tens of thousands of keys, nearly
// all of them missing, and opening each one costs a look-up in the registry store. The sub-keys of
// each parent are listed once for the pass, so a missing key costs a hash look-up; a key the
// listing holds is still opened, so what is found is what an open finds.
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "os/types/WinTypes.h"

class RegKeyIndex {
public:
    // Answers as modReg::IsRegKey_ValueExist(sKeyPath, "") == 0 would, with the same rewrite of a
    // short root in the caller's text.
    bool KeyExists(std::string& sKeyPath);

private:
    struct Listing {
        bool usable = false;  // false: every probe under this parent opens the key itself
        std::unordered_set<std::string> lowerNames;
    };
    const Listing& ListingOf(win::HKEY root, std::string_view sParent);
    // The same found by its root and lower-case path.
    const Listing& ListingAfresh(win::HKEY root, std::string_view sParent);

    std::unordered_map<std::string, Listing> listings_;  // by root and lower-case parent path
    std::string id_, lowerLeaf_, subKey_;                 // kept from probe to probe
    // The listing of the parent probed last, by its text as given.
    win::HKEY lastRoot_ = nullptr;
    std::string lastParent_;
    const Listing* last_ = nullptr;
};

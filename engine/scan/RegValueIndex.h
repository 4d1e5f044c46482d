#pragma once
// One listing per key for the registry's value passes: definitions name tens of thousands of
// values, nearly all of them missing and most under the same few keys (the Run keys), and opening
// the key again for each costs a look-up in the registry store. Each key is opened and its value
// names listed once for the pass, so a missing value costs a hash look-up; a value the listing
// holds is still read by the caller's own open, so what is found is what an open finds.
#include <string>
#include <unordered_map>
#include <unordered_set>

class RegValueIndex {
public:
    // True when modReg::IsRegKey_ValueExist(sKeyPath, sValueName) would not answer 0 and
    // modReg::GetRegValue(sKeyPath, sValueName, ...) would give "": the key does not open, or its
    // listing lacks the name. Nothing else is opened for it; the caller's text gets the same
    // rewrite of a short root. False leaves the answer to those.
    bool ValueMissing(std::string& sKeyPath, const std::string& sValueName);

private:
    struct Listing {
        bool usable = false;  // false: every probe of this key is left to the caller
        bool opened = false;  // the key opens (read as the value routines open it)
        std::unordered_set<std::string> lowerNames;
    };
    // The listing of the key, made at its first probe; rewrites a short root in the caller's text.
    const Listing& ListingOf(std::string& sKeyPath);

    std::unordered_map<std::string, Listing> listings_;  // by the key's path as rewritten, lower case
    std::string id_, lowerName_, subKey_;                // kept from probe to probe
    std::string lastPath_;                               // the key probed last, as rewritten
    const Listing* last_ = nullptr;                      // and its listing
};

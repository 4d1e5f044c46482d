#pragma once
// Registry work over more than one key: expanding a key path whose segments hold "*" and "?",
// deleting the values of a key whose data or name equals a text, and deleting a key tree.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/modRegEnum.h"

namespace modReg {

// The listings of one scan pass of many wildcard patterns: a pass of thousands of patterns under a
// few keys listed those keys again for every pattern. Each key's sub-keys and values are read at
// their first use and answer every later pattern of the pass while the registry stays as it was
// (win::RegistryChangeStamp); a listing cut short, or of a key that did not open, is not kept.
class RegListings {
public:
    // As EnumerateRegKey({sKey}, Entries, true) with the entries whose name `sPattern` does not
    // match blanked (FilterRegStarPattern), and EnumRegValues(sKeys, Entries).
    win::LONG SubKeys(std::string& sKey, const std::string& sPattern, REG_ENTRIES& Entries);
    win::LONG Values(std::vector<std::string>& sKeys, REG_ENTRIES& Entries);

private:
    // Drops what was kept once the registry changed.
    void Forget();

    struct SubKeyListing {
        std::string keyText;  // as the open rewrote it
        win::LONG count = 0;
        std::vector<std::string> names;
    };
    struct ValueListing {
        std::string keyText;
        REG_ENTRIES entries;
    };
    // By the key's text as asked.
    std::unordered_map<std::string, SubKeyListing> subKeys_;
    std::unordered_map<std::string, ValueListing> values_;
    std::vector<std::string> names_;  // kept from one listing to the next
    std::uint64_t stamp_ = 0;         // of the registry the kept listings were read from
};

// Keys the wildcard path matches (`sValueName` empty), or their values whose names match the
// wildcard pattern `sValueName`: each item preceded by character 14, a value item as key path,
// "|#|" and value name. "" when nothing matches. One trailing "\" is removed from `sPath`.
// With `listings`, the keys are listed through them.
std::string GetWildRegValues(std::string& sPath, const std::string& sValueName, RegListings* listings = nullptr);
// Matches the last segment of `sPath` against the sub-keys of the key before it and appends
// them to `Entries`, those that do not match blanked. Always False.
bool GetWildKeySingle(const std::string& sPath, REG_ENTRIES& Entries, RegListings* listings = nullptr);

// Blank the entries whose name (the key text's last segment with `bKeyNames`, else the value
// name) does not match `sPattern`. Both match real wildcards over the whole name, any case.
void FilterRegStarPattern(REG_ENTRIES& Entries, const std::string& sPattern, bool bKeyNames);
void FilterRegQueryPattern(REG_ENTRIES& Entries, const std::string& sPattern, bool bKeyNames);

void AppendRegItems(REG_ENTRIES& Dest, const REG_ENTRIES& Src);

// The value deletion of the removal engine. The engine installs a factory at start-up; each
// DelValueIfExistInKeyValues call makes one remover at its first match and drops it on return.
class RegValueRemover {
public:
    virtual ~RegValueRemover() = default;
    // Raises a run-time error when the key cannot be opened or the value deleted.
    virtual bool RemoveRegKeyValue(const std::string& sFullKeyPath, const std::string& sValueName) = 0;
};
using RegValueRemoverFactory = std::function<std::unique_ptr<RegValueRemover>()>;
void SetRegValueRemoverFactory(RegValueRemoverFactory factory);

// Deletes each value of `sKey` whose data text (`iMode` 1 or 3) or name (2) equals `sText` in
// any case. The first failure is logged and ends the call.
void DelValueIfExistInKeyValues(const std::string& sText, const std::string& sKey, int iMode);

// Deletes the key (its root in full) with all its values and sub-keys, depth first. What the
// removal guard refuses (a root, the system's own first-level keys, the Engine's registration) is
// left, and a pass that deletes no sub-key ends it; both are logged.
void DeleteRegKeyTree(const std::string& sFullKeyPath);

}  // namespace modReg

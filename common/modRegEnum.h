#pragma once
// The registry enumerations: values of keys, direct sub-keys, and whole trees, appended to one
// flat entry list. Each call yields once to the thread's message loop on entry (so does every
// recursive call), reports its run-time errors under its own name and goes on.
//
// Key lists are the caller's: a short root form in an element is rewritten there in full, and
// entries carry the rewritten text. Entries already in the list stay; new ones are appended.
#include <functional>
#include <string>
#include <vector>

#include "common/RegEntry.h"
#include "os/types/WinTypes.h"

namespace modReg {

using vantrell::REG_ENTRIES;
using vantrell::REG_ENTRY;
using vantrell::REG_LOCATION_LISTS;

// One value entry per value of each key (opened with mask 63), in the registry's order.
// -1 when a key did not open and nothing was appended after it; otherwise 1 + the index of the
// last entry this call appended, or 0 when it appended nothing and every key opened.
win::LONG EnumRegValues(std::vector<std::string>& sKeys, REG_ENTRIES& Entries);

// One key entry per direct sub-key of each key (opened with mask 8): the full path when
// `bFullPath`, else the bare name. Returns the number of sub-keys of the last key, -2 when that
// key did not open.
win::LONG EnumerateRegKey(std::vector<std::string>& sKeys, REG_ENTRIES& Entries, bool bFullPath);

// The same for one key, sub-key names or its values, for a caller that keeps the listing (a scan pass
// asking the same key for pattern after pattern): `bWhole` tells whether it was read to its end
// without a failure, so that the key would list the same again while the registry stands. Neither
// yields: the caller yields once for its keys, as the calls above do.
win::LONG EnumerateRegKey(std::string& sKey, std::vector<std::string>& Names, bool& bWhole);
win::LONG EnumRegValues(std::string& sKey, REG_ENTRIES& Entries, bool& bWhole);

// The three tree walks ask `stopped`, when given, after each key: once it says true the walk ends
// with the entries listed so far.
// Every sub-key at every depth, depth first, a key before its own sub-keys.
void EnumerateAllRegKeys(std::vector<std::string>& sKeys, REG_ENTRIES& Entries,
                         const std::function<bool()>& stopped = {});
// The values of every sub-key at every depth (not those of the listed keys themselves).
void EnumerateAllRegValues(std::vector<std::string>& sKeys, REG_ENTRIES& Entries,
                           const std::function<bool()>& stopped = {});
// Every sub-key followed by its values and its own tree; each listed key's values after its tree.
void EnumerateAllRegKeys_Values(std::vector<std::string>& sKeys, REG_ENTRIES& Entries,
                                const std::function<bool()>& stopped = {});

// The entries of a registry scan: values of Values, trees with values of KeysValues, bare
// sub-key names of Keys, tree values of AllValues, tree keys of AllKeys, in that order.
// `stopped`, when given, is asked after each list and each key of a tree: once it says true the
// collection ends with the entries listed so far (a scan asked to stop needs no more of a tree
// that takes seconds to walk).
REG_ENTRIES CollectRegItems(REG_LOCATION_LISTS& Lists, const std::function<bool()>& stopped = {});

}  // namespace modReg

#pragma once
// The program's own registry procedures, beside the routines by path it shares with the engine
// (common/modReg.h: RegGetKeyHandle, GetRegValue, IsRegKey_ValueExist; common/modRegEnum.h).
// Everything runs on the user-interface thread; every key opened here is closed before return.
#include <string>
#include <vector>

#include "common/RegEntry.h"
#include "common/modReg.h"
#include "common/modRegEnum.h"
#include "os/types/WinTypes.h"
#include "program/modules/LangMessages.h"

namespace modReg {

// The type codes SetKeyNameValue writes.
constexpr win::LONG kTypeString = 1;
constexpr win::LONG kTypeBinary = 3;
constexpr win::LONG kTypeDword = 4;

// Writes value `sValueName` of the existing key `sFullKey` (a root name or short form, "\" and the
// sub-key path; a short form in the caller's text becomes the full name): type 1 the text as
// REG_SZ, 3 REG_BINARY of as many bytes as `sData` has characters (at most 4), the first the text
// read as a number from 0 to 255 and the others 0, 4 the text read as a decimal REG_DWORD. The key
// is opened with mask 63, never created. Returns the registry's code (0: written). A text that is
// not the number its type needs, or another type code, writes nothing: the failure is reported
// under "SetKeyNameValue" with language text 139 of `lang` and the result is 0.
win::LONG SetKeyNameValue(const vantrell::LangMessages& lang, std::string& sFullKey, const std::string& sValueName,
                          const std::string& sData, win::LONG lType);

// 0 when `sFullKey` opens with mask 63 and, for a non-empty `sValueName`, the value exists;
// otherwise the registry's code (2 for a missing value). A key the user may only read gives 5.
win::LONG IsRegKeyExist(std::string& sFullKey, const std::string& sValueName);

// Deletes the key `sSubKey` below `hParent`, and, when the system refuses because the key has
// sub-keys (as the NT family does), its whole tree, deepest keys first. Returns the first failure
// code of the deletions (0 when the whole tree went); 5 when the key can be neither deleted nor
// opened, which is reported under "DeleteKey".
win::LONG DeleteKey(win::HKEY hParent, const std::string& sSubKey);

// Deletes value `sValueName` (empty: the key's default value) of key `sSubKey` below `hRoot`,
// opened with mask 63. True when the value was deleted; no failure is reported.
bool DeleteRegValue(win::HKEY hRoot, const std::string& sSubKey, const std::string& sValueName);

struct KEY_COUNTS {
    win::DWORD SubKeys = 0;
    win::DWORD MaxSubKeyLen = 0;
    win::DWORD Values = 0;
    win::DWORD MaxValueNameLen = 0;
    win::DWORD MaxValueLen = 0;
};

// The key's counts (RegQueryInfoKey); returns its code.
win::LONG QueryKeyInfo(win::HKEY hKey, KEY_COUNTS& Counts);

// The name of the sub-key at `lIndex` into `sName`, whose length is the buffer offered; returns the
// code of RegEnumKeyEx. After a failure `sName` is left as it was.
win::LONG EnumKeyAt(win::HKEY hKey, win::DWORD lIndex, std::string& sName);

// Shortens a leading full root name in the caller's `sPath` ("HKEY_LOCAL_MACHINE\A" becomes
// "HKLM\A"; the name is matched without regard to case and only as the first part of the path)
// and returns the root that the first part names among the short forms HKCR, HKCU, HKLM, HKUS,
// HKPD, HKCC and HKDD, with the rest of the path (after the first "\") in `sSubKey`. Any other
// first part gives 0 (a null handle).
win::HKEY SplitRegPath(std::string& sPath, std::string& sSubKey);

// The root that the text before the first "\" names as a full root name ("HKEY_USERS", any case);
// 0 for any other text, the short forms included. A path without "\" raises run-time error 5.
win::HKEY RootKeyFromPath(const std::string& sPath);

// Appends one entry per direct sub-key of each listed key (opened with mask 8), its bare name in
// sItem[0], after the entries already there. Yields once to the message loop first.
void EnumerateRegKey(std::vector<std::string>& sKeys, REG_ENTRIES& Entries);

// The data of value `sValueName` of `sFullKey` (split by SplitRegPath, opened with KEY_READ), one
// character per byte, without leading and trailing blanks; `sDefault` when the key does not open
// or the value cannot be read. Any type is read the same way.
std::string GetBinaryValueText(std::string sFullKey, std::string sValueName, const std::string& sDefault);

// One character per byte.
std::string BytesToText(const std::vector<win::BYTE>& Bytes);

}  // namespace modReg

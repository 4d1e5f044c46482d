#pragma once
// Registry access by a path text: a root name (in full, or a four-letter short form such as
// "HKCU"), "\" and the sub-key path. Both deliverables link these; errors are reported through
// the deliverable's LoggError.
#include <string>
#include <vector>

#include "os/types/WinTypes.h"

namespace modReg {

// Query, set, create sub-key, enumerate, notify, create link: needs write access to the key, so a
// key the user may only read does not open with it.
constexpr win::LONG KEY_MASK_VALUES = 63;
// Enumerate sub-keys only.
constexpr win::LONG KEY_MASK_ENUM = 8;
// What RegGetKeyHandle gives when a run-time error stopped it before the open.
constexpr win::LONG REG_TRAPPED_ERROR = 1010;

// The root `sKeyPath` starts with, its short form rewritten to the full name in the caller's text
// (for any root), and in `subKey` the rest after the root's "\"; null for a root that is never
// opened.
win::HKEY OpenableRoot(std::string& sKeyPath, std::string& subKey);

// Opens the key `sKeyPath` names with the access mask `OpenMode`. A short root form at the start
// of the caller's text is rewritten to the full name. Returns the open's Windows code (0: the
// caller owns `hRetKey` and closes it); 6 for a root that is never opened or an empty path.
win::LONG RegGetKeyHandle(std::string& sKeyPath, win::LONG OpenMode, win::HKEY& hRetKey);

// The data of value `sValueName` (empty: the default value) as text: the string types up to their
// first NUL (a multi-string gives its first string), other types of at most four bytes as a
// signed little-endian number in decimal. Empty when the key (opened with mask 63) or the value
// is missing; `lType` receives the type, 0 when the query fails.
std::string GetRegValue(std::string& sKeyPath, const std::string& sValueName, win::LONG& lType);
std::string GetRegValue(const std::string& sKeyPath, const std::string& sValueName, win::LONG& lType);
std::string GetRegValue(const std::string& sKeyPath, const std::string& sValueName);

// 0 when the key (opened with mask 63) exists and, for a non-empty `sValueName`, the value too;
// otherwise the Windows code of the open or the query.
win::LONG IsRegKey_ValueExist(std::string& sKeyPath, const std::string& sValueName = "");
win::LONG IsRegKey_ValueExist(const std::string& sKeyPath, const std::string& sValueName = "");

// The text form of value data: strings cut at their first NUL, binary as blank-separated hex
// pairs, a DWORD as "0x" and eight hex digits, anything else "Temporary unsupported".
std::string RegDataToString(win::LONG lType, const std::vector<win::BYTE>& Data);

}  // namespace modReg

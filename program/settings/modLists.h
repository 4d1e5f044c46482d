#pragma once
// The lists the user keeps: the ignore, allowed and blocked list files in the program folder and
// the quarantine list, which is the set of quarantine entries: the direct sub-folders of the
// quarantine folder that hold the backup kit's archive of their own name, with its manifest. Every
// operation reads the file or folder afresh; a changed list file is replaced whole through a
// temporary file, never rewritten in place. Entries never hold CR, LF or NUL: such characters
// are kept escaped ("\x0D", "\x0A", "\x00") so that no entry can make a second line.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "program/engine/ToolEngine.h"
#include "program/modules/BackgroundRewrite.h"
#include "program/shell/SettingsFront.h"

namespace vantrell::settings {

using shell::ALLOWED_LIST;
using shell::BLOCKED_LIST;
using shell::IGNORE_LIST;
using shell::LIST_TYPE;
using shell::QUARANTINE_LIST;

// Entries are numbered with a 16-bit index: a list holds at most this many.
inline constexpr size_t kListMax = 32767;
// The character between an ignore entry's threat name and its level.
inline constexpr char kFieldMark = '\x0E';

// "\IgList.lst", "\AList.lst", "\BList.lst"; "" for the other lists.
std::string ListFileName(LIST_TYPE iList);
// The program folder and the list's file name; "" for the other lists.
std::string ListFilePath(LIST_TYPE iList);

// CR, LF and NUL written as "\x0D", "\x0A", "\x00"; escaping twice changes nothing more.
std::string EscapeListEntry(std::string_view sEntry);
// The form entries are compared in: escaped, trimmed of blanks, upper-cased.
std::string ListKey(std::string_view sEntry);

// The entries, index 0 first; at most kListMax (the rest is reported under "ReadList"). The
// quarantine list gives the full paths of the entry folders and leaves `sQurantinePath` ending
// in "\" when the folder exists.
std::vector<std::string> ReadList(LIST_TYPE iList, std::string& sQurantinePath);
// Writes the non-empty entries as the whole list file; nothing for the quarantine list. A
// failure is reported under "SaveList" and leaves the old file as it was.
void SaveList(LIST_TYPE iList, const std::vector<std::string>& items);
// Appends one entry (trimmed and escaped); nothing for the quarantine list, for an empty entry
// or for a full list (reported). The file is written by `write` on another thread
// (win::WriteWholeFile when empty).
void AddItemToList(LIST_TYPE iList, const std::string& sItem, const FileRewriter& write = {});
// Removes every entry whose first field has the key of `sItem`; for the quarantine list deletes
// the entry folder named `sItem` (only a name that is one of the entries).
void RemoveItemFromList(LIST_TYPE iList, const std::string& sItem, std::string& sQurantinePath);
// Whether `items` holds an entry with the key of `sItem`.
bool IsItemInList(const std::string& sItem, const std::vector<std::string>& items);
// The text of a list row of an allowed or blocked entry.
std::string ListEntryDisplayText(const std::string& sEntry);
// The entry of that row number; "" (reported) when there is none.
std::string GetItemByIndex(const std::string& sIndex, LIST_TYPE iList, std::string& sQurantinePath);
// The watched location of a ShieldPathId; "" for any other number.
std::string GetShieldPath(long iShieldPathID);

// The name of the quarantine entry `sName` names (its folder's own spelling), when `sName` is a
// single path component that is one of the quarantine list's entries; nullopt otherwise.
std::optional<std::string> QuarantineEntryName(const std::string& sName, std::string& sQurantinePath);
// Restores a quarantined threat from the archive in its entry folder through the engine, which
// deletes the folder once everything came back. A name that is no entry is refused and reported.
void RestoreQuarantinedItem(engine_client::ToolEngine& engine, const std::string& sName, std::string& sQurantinePath);
// Deletes every quarantine entry (as the list shows them), never the quarantine
// folder or anything else in it. Throws when the folder is missing or is a drive root or a
// system folder.
void RemoveAllQuarantined(const std::string& sQurantinePath);

}  // namespace vantrell::settings

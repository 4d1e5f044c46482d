/*
 * Keeps the ignore, allowed and blocked list files in the program folder and the quarantine
 * entries, the qualifying sub-folders of the quarantine folder. Reading splits a file into lines
 * and escapes them. Writing escapes again, drops empty lines, waits for pending background
 * rewrites and replaces the file through RewriteFileWith. Most public functions run their work as
 * a step of an ErrorTrap named after them. Quarantine names are matched against a fresh ReadList
 * before anything is deleted or restored, and RemoveAllQuarantined refuses drive roots and folders
 * that hold a protected folder.
 */
#include "program/settings/modLists.h"

#include <algorithm>
#include <limits>
#include <sstream>

#include "common/ErrorTrap.h"
#include "common/ShieldLocationTable.h"
#include "common/modFileFolder.h"
#include "common/modFileFolderLists.h"
#include "components/BackupKit.h"
#include "os/com/ComApartment.h"
#include "os/com/ComError.h"
#include "os/com/ComRegistration.h"
#include "os/files/FileAttributes.h"
#include "os/files/FileHandles.h"
#include "os/files/FileSystemObject.h"
#include "os/machine/Paths.h"
#include "os/types/Text.h"
#include "program/modules/BackgroundRewrite.h"
#include "program/settings/SettingsTable.h"
#include "program/modules/modMain.h"
#include "program/tools/ToolRecords.h"

namespace vantrell::settings {

namespace {

// The text before the first kFieldMark, or the whole entry when it has none (find gives npos and
// substr then takes everything), e.g. "Foo\x0E3" gives "Foo".
std::string FirstField(const std::string& entry) { return entry.substr(0, entry.find(kFieldMark)); }

// Trailing backslashes are dropped first, so "C:\Q\Entry\" gives "Entry"; a path with no backslash
// comes back unchanged.
std::string LastComponent(const std::string& path) {
    std::string p = path;
    while (!p.empty() && p.back() == '\\') p.pop_back();
    const auto slash = p.find_last_of('\\');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

// Adds one backslash unless the path already ends in one; an empty path stays empty.
std::string WithBackslash(std::string path) {
    if (!path.empty() && path.back() != '\\') path += '\\';
    return path;
}

// Every line of the file, as stored (NUL escaped), without a cap; nullopt when the file is
// missing. CR LF, LF and a lone CR all end a line.
std::optional<std::vector<std::string>> ReadLines(LIST_TYPE iList) {
    // The quarantine list has no file path, so it yields nullopt here like a missing file.
    const std::string file = ListFilePath(iList);
    if (file.empty() || !win::FileSystemObject().FileExists(file)) return std::nullopt;
    std::string content;
    // The largest ULONGLONG as the cap means no size limit; a failed read throws, whereas a
    // missing file only gives nullopt.
    if (!win::ReadWholeFile(file.c_str(), content, std::numeric_limits<win::ULONGLONG>::max()))
        throw win::RuntimeError(win::vbErrPathFileAccess, "Vantrell", "Path/File access error");
    std::vector<std::string> lines;
    std::string line;
    // "a\r\nb\rc\n" gives "a", "b", "c". Empty lines between others are kept as empty strings, and
    // only a trailing unterminated line that is non-empty is added.
    for (size_t i = 0; i < content.size(); ++i) {
        const char c = content[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(EscapeListEntry(line));
            line.clear();
            // A CR directly followed by LF counts as one line end, not two.
            if (c == '\r' && i + 1 < content.size() && content[i + 1] == '\n') ++i;
        } else {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(EscapeListEntry(line));
    return lines;
}

// Each item is escaped again, which leaves already escaped text as it is. Empty items are skipped,
// so entries cleared by RemoveItemFromList vanish from the file, and every written line ends in CR
// LF.
void WriteLines(LIST_TYPE iList, const std::vector<std::string>& items, const FileRewriter& write = {}) {
    std::string content;
    for (const std::string& item : items) {
        const std::string line = EscapeListEntry(item);
        if (!line.empty()) content += line + "\r\n";
    }
    // A rewrite started meanwhile by a nested message comes first, this one after it.
    WaitForRewrites();
    std::error_code error;
    // invalid_argument is reported as path not found; any other error code is reported as an
    // access error with its message.
    if (!RewriteFileWith(write, ListFilePath(iList), std::move(content), error)) {
        if (error == std::errc::invalid_argument) throw win::RuntimeError(win::vbErrPathNotFound, "Vantrell", "Path not found");
        throw win::RuntimeError(win::vbErrPathFileAccess, "Vantrell", "Path/File access error: " + error.message());
    }
}

// Rejects empty names, "." and "..", and anything holding a backslash, slash, colon or NUL, so
// that the name appended to the quarantine folder names a direct child of it.
bool IsSingleComponent(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of("\\/:") == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// A quarantine entry: a folder (not a link) holding the backup kit's archive of its own name,
// with its manifest. Anything else in the quarantine folder is no entry: not listed, never deleted.
bool IsQuarantineEntry(const std::string& sFolder) {
    // Reparse points are rejected, so a link is never taken for an entry even when it leads to a
    // folder with a valid archive.
    const win::DWORD attributes = win::GetFileAttributes(sFolder.c_str());
    if (attributes == win::INVALID_FILE_ATTRIBUTES || (attributes & win::FILE_ATTRIBUTE_DIRECTORY) == 0 ||
        (attributes & win::FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return false;
    std::string error;
    // The archive checked is named after the folder, e.g. "C:\Q\Trojan" checks
    // "C:\Q\Trojan\Trojan"; the error text is discarded.
    return backupkit::CheckArchive(sFolder + "\\" + LastComponent(sFolder), error) == backupkit::kStatusOk;
}

// The folders whose loss would harm the system or the program: a quarantine folder that is one
// of them, or holds one, is refused.
std::vector<std::string> ProtectedFolders() {
    // The Windows, system and program folders are always included.
    std::vector<std::string> folders = {modFileFolder::GetWindowsFolder(), modFileFolder::GetSystemFolder(),
                                        modMain::AppPath()};
    // Each of these is added only when its call does not throw.
    for (const auto& folder : {modFileFolder::Program::GetProgramFilesFolder, modFileFolder::Program::GetUserProfileFolder}) {
        try {
            folders.push_back(folder());
        } catch (...) {
            // Windows 9x has no profile folder; a folder the system cannot name protects nothing.
        }
    }
    return folders;
}

}  // namespace

// The names begin with a backslash because ListFilePath appends them directly to AppPath.
std::string ListFileName(LIST_TYPE iList) {
    switch (iList) {
        case IGNORE_LIST: return "\\IgList.lst";
        case ALLOWED_LIST: return "\\AList.lst";
        case BLOCKED_LIST: return "\\BList.lst";
        default: return "";
    }
}

std::string ListFilePath(LIST_TYPE iList) {
    const std::string name = ListFileName(iList);
    return name.empty() ? "" : modMain::AppPath() + name;
}

// Each CR, LF or NUL becomes four characters, so the reserved size is only a lower bound.
std::string EscapeListEntry(std::string_view sEntry) {
    std::string out;
    out.reserve(sEntry.size());
    for (const char c : sEntry) {
        if (c == '\r') out += "\\x0D";
        else if (c == '\n') out += "\\x0A";
        else if (c == '\0') out += "\\x00";
        else out += c;
    }
    return out;
}

// e.g. "  foo.exe " gives "FOO.EXE".
std::string ListKey(std::string_view sEntry) { return win::ToUpper(TrimBlanks(EscapeListEntry(sEntry))); }

std::vector<std::string> ReadList(LIST_TYPE iList, std::string& sQurantinePath) {
    std::vector<std::string> items;
    ErrorTrap trap("ReadList");
    trap.step([&] {
        if (iList == QUARANTINE_LIST) {
            // A missing or unset quarantine folder gives an empty list without a report.
            if (sQurantinePath.empty() || !win::FileSystemObject().FolderExists(sQurantinePath)) return;
            const std::string list = modFileFolder::GetAllSubFolders(sQurantinePath, true);
            if (list.empty()) return;
            // The first character of the listing is dropped and the rest is split at each '*';
            // only paths that pass IsQuarantineEntry are kept.
            std::stringstream parts(list.substr(1));
            for (std::string entry; std::getline(parts, entry, '*');)
                if (IsQuarantineEntry(entry)) items.push_back(entry);
        } else if (auto lines = ReadLines(iList)) {
            items = std::move(*lines);
        }
        // The list is cut before the throw, so the vector returned after the trap still holds the
        // first kListMax entries.
        if (items.size() > kListMax) {
            const size_t total = items.size();
            items.resize(kListMax);
            throw win::RuntimeError(win::vbErrOverflow, "Vantrell",
                                    "Overflow: the list holds " + std::to_string(total) + " entries; the first " +
                                        std::to_string(kListMax) + " are read");
        }
    });
    return items;
}

void SaveList(LIST_TYPE iList, const std::vector<std::string>& items) {
    if (ListFileName(iList).empty()) return;
    ErrorTrap("SaveList").step([&] { WriteLines(iList, items); });
}

void AddItemToList(LIST_TYPE iList, const std::string& sItem, const FileRewriter& write) {
    if (ListFileName(iList).empty()) return;
    ErrorTrap trap("AddItemToList");
    trap.step([&] {
        // Escaping comes before trimming, and an entry that is blank after trimming is not written
        // at all.
        const std::string item = TrimBlanks(EscapeListEntry(sItem));
        if (item.empty()) return;
        // Waiting first means the lines read already contain what any pending rewrite writes.
        WaitForRewrites();
        std::vector<std::string> lines = ReadLines(iList).value_or(std::vector<std::string>{});
        // Blank lines are dropped before counting, so they do not use up room under kListMax.
        std::erase(lines, std::string());
        // A full list keeps its entries: the new one would be beyond what can be read back.
        if (lines.size() >= kListMax)
            throw win::RuntimeError(win::vbErrOverflow, "Vantrell", "Overflow: the list is full; the entry is not added");
        // There is no duplicate check: adding an existing entry appends a second copy.
        lines.push_back(item);
        WriteLines(iList, lines, write);
    });
}

void RemoveItemFromList(LIST_TYPE iList, const std::string& sItem, std::string& sQurantinePath) {
    ErrorTrap trap("RemoveItemFromList");
    trap.step([&] {
        if (iList == QUARANTINE_LIST) {
            // When the quarantine list is empty, this returns quietly before the name is checked.
            if (ReadList(iList, sQurantinePath).empty()) return;
            // The match is case-insensitive; the folder's own spelling is the one deleted.
            const auto name = QuarantineEntryName(sItem, sQurantinePath);
            if (!name) throw win::RuntimeError(win::vbErrInvalidProcedureCall, "Vantrell", "Refused: no quarantine entry is named " + EscapeListEntry(sItem));
            // This rewrites the caller's path in place, so it ends in a backslash from here on.
            sQurantinePath = WithBackslash(sQurantinePath);
            win::FileSystemObject().DeleteFolder(sQurantinePath + *name, true);
            return;
        }
        if (ListFileName(iList).empty()) return;
        WaitForRewrites();
        auto lines = ReadLines(iList);
        if (!lines || lines->empty()) return;
        const std::string key = ListKey(sItem);
        bool changed = false;
        for (std::string& line : *lines) {
            // Only the first field of each line is compared with the key of the whole of sItem, so
            // removing "foo" also removes the ignore entry "Foo\x0E3".
            if (!line.empty() && ListKey(FirstField(line)) == key) {
                line.clear();
                changed = true;
            }
        }
        // The file is also rewritten when nothing matched but a blank line exists, which compacts
        // it; otherwise it is left untouched.
        if (changed || std::find(lines->begin(), lines->end(), std::string()) != lines->end()) WriteLines(iList, *lines);
    });
}

// Unlike removal, this compares whole entries: "Foo" is not found in a list holding "Foo\x0E3".
bool IsItemInList(const std::string& sItem, const std::vector<std::string>& items) {
    if (items.empty()) return false;
    return ErrorTrap("AddItemToList").guard(false, [&] {
        const std::string key = ListKey(sItem);
        for (const std::string& entry : items)
            if (ListKey(entry) == key) return true;
        return false;
    });
}

// e.g. "X|<b>Name</b>|Path" becomes "<b>Name</b>,Path" after the bars, then "Name,Path" once both
// tags are removed.
std::string ListEntryDisplayText(const std::string& sEntry) {
    const auto bar = sEntry.find('|');
    std::string text = bar == std::string::npos ? sEntry : sEntry.substr(bar + 1);
    for (char& c : text)
        if (c == '|') c = ',';
    for (const char* marker : {"</B>", "<B>"}) {
        for (;;) {
            // The search runs on an upper-cased copy on each pass, so tags in any case are found,
            // and the position is then erased in the original.
            const auto at = win::ToUpper(text).find(marker);
            if (at == std::string::npos) break;
            text.erase(at, std::char_traits<char>::length(marker));
        }
    }
    return text;
}

std::string GetItemByIndex(const std::string& sIndex, LIST_TYPE iList, std::string& sQurantinePath) {
    return ErrorTrap("GetItemByIndex").guard(std::string(), [&] {
        const auto items = ReadList(iList, sQurantinePath);
        if (items.empty()) throw win::RuntimeError(win::vbErrSubscriptOutOfRange, "Vantrell", "Subscript out of range: the list is empty");
        // The row text is trimmed before parsing; text that is not a number is quoted in the
        // report, cut to 40 characters and escaped.
        const auto index = ToInteger(TrimBlanks(sIndex));
        if (!index) throw win::RuntimeError(win::vbErrTypeMismatch, "Vantrell", "Type mismatch: no row " + EscapeListEntry(sIndex.substr(0, 40)));
        // Rows start at 0, so on a three-entry list "3" is reported out of range, as is any
        // negative row.
        if (*index < 0 || static_cast<size_t>(*index) >= items.size())
            throw win::RuntimeError(win::vbErrSubscriptOutOfRange, "Vantrell", "Subscript out of range: no row " + std::to_string(*index));
        return items[static_cast<size_t>(*index)];
    });
}

std::string GetShieldPath(long iShieldPathID) {
    // The range is checked before the table lookup; kCount itself already gives "".
    if (iShieldPathID < 0 || iShieldPathID >= ShieldPath::kCount) return "";
    return ShieldLocationPath(static_cast<int>(iShieldPathID));
}

std::optional<std::string> QuarantineEntryName(const std::string& sName, std::string& sQurantinePath) {
    if (!IsSingleComponent(sName)) return std::nullopt;
    const std::string wanted = win::ToUpper(sName);
    // The quarantine folder is listed afresh on each call, and the first case-insensitive match
    // wins.
    for (const std::string& entry : ReadList(QUARANTINE_LIST, sQurantinePath)) {
        const std::string name = LastComponent(entry);
        if (win::ToUpper(name) == wanted) return name;
    }
    return std::nullopt;
}

void RestoreQuarantinedItem(engine_client::ToolEngine& engine, const std::string& sName, std::string& sQurantinePath) {
    ErrorTrap trap("RestoreQuarantinedItem");
    trap.step([&] {
        const auto name = QuarantineEntryName(sName, sQurantinePath);
        if (!name) throw win::RuntimeError(win::vbErrInvalidProcedureCall, "Vantrell", "Refused: no quarantine entry is named " + EscapeListEntry(sName));
        const std::string folder = WithBackslash(sQurantinePath) + *name;
        // A folder gone since the name was matched is skipped without a report.
        if (!win::FileSystemObject().FolderExists(folder)) return;
        engine.Restore(folder, *name);
    });
}

void RemoveAllQuarantined(const std::string& sQurantinePath) {
    std::string folder = sQurantinePath;
    // One trailing backslash is dropped before normalising; an empty path is refused below.
    if (!folder.empty() && folder.back() == '\\') folder.pop_back();
    const auto normal = win::NormalizeWindowsPath(folder);
    win::FileSystemObject fso;
    if (folder.empty() || !normal || !fso.FolderExists(*normal))
        throw win::RuntimeError(win::vbErrPathNotFound, "Vantrell", "Path not found: " + EscapeListEntry(folder));
    const std::string mine = win::ToUpper(WithBackslash(*normal));
    // WithBackslash makes a drive root exactly three characters ("C:\"), so anything this short is
    // refused.
    if (mine.size() <= 3) throw win::RuntimeError(win::vbErrInvalidProcedureCall, "Vantrell", "Refused: a drive root is no quarantine folder");
    for (const std::string& system : ProtectedFolders()) {
        const auto other = win::NormalizeWindowsPath(system);
        if (!other || other->empty()) continue;
        // Both sides end in a backslash, so "C:\WIN\" does not match "C:\WINDOWS\"; a protected
        // folder that equals or lies inside the quarantine folder causes a refusal.
        if (win::ToUpper(WithBackslash(*other)).starts_with(mine))
            throw win::RuntimeError(win::vbErrInvalidProcedureCall, "Vantrell", "Refused: " + *normal + " holds a system folder");
    }
    std::string listed = *normal;
    const std::string list = modFileFolder::GetAllSubFolders(listed, true);
    if (list.empty()) return;
    std::stringstream parts(list.substr(1));
    ErrorTrap trap("RemoveAll_Quarantined");
    // Each deletion is its own trap step, so one failure does not stop the others; entries that
    // are not quarantine entries are never touched.
    for (std::string entry; std::getline(parts, entry, '*');) {
        if (!IsQuarantineEntry(entry)) continue;
        trap.step([&] { fso.DeleteFolder(entry, true); });
    }
    // After the loop, any failed deletion is reported once, with the number of the last error.
    if (trap.Failed()) throw win::RuntimeError(trap.LastError().Number, "Vantrell", "Not every quarantine entry was deleted");
}

}  // namespace vantrell::settings

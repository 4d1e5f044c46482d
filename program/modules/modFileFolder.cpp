/*
 * Reads, filters and rewrites the system hosts file, and finds the install folders of known
 * applications. RemoveHostsLines waits for background rewrites, then reads the whole file with a
 * size cap. It splits the file into lines that keep their own ends, asks a predicate which lines
 * to drop, and writes the rest back only when some line goes. FixHostsFile feeds it
 * NamesListedHost with the configured word list. GetAppFoldersList reads install paths from the
 * registry, cuts each with CutToProgramFolder and clears those whose folder is not there.
 */
#include "program/modules/modFileFolder.h"

#include <array>
#include <functional>
#include <system_error>

#include "common/ErrorTrap.h"
#include "common/modMain.h"
#include "common/modReg.h"
#include "os/files/FileHandles.h"
#include "os/files/FileSystemObject.h"
#include "os/files/MachineFiles.h"
#include "os/processes/KernelObject.h"
#include "os/machine/Paths.h"
#include "os/types/RuntimeError.h"
#include "os/files/SafeWrite.h"
#include "os/types/Text.h"
#include "os/types/WinError.h"
#include "program/modules/BackgroundRewrite.h"
#include "program/modules/ProgramConfig.h"

namespace modFileFolder::Program {

namespace {

// Reads the file in 64 KB chunks until ReadFile reports 0 bytes. A missing file raises "File not
// found" and a read error raises "Path/File access error"; the Closer releases the handle on both
// paths.
std::string ReadWholeFile(const std::string& path) {
    const win::HANDLE file = win::CreateFile(path.c_str(), win::GENERIC_READ, win::FILE_SHARE_READ, nullptr,
                                             win::OPEN_EXISTING, 0, nullptr);
    if (file == win::INVALID_HANDLE_VALUE) win::Raise(win::vbErrFileNotFound, "Vantrell", "File not found");
    struct Closer {
        win::HANDLE h;
        ~Closer() { win::CloseHandle(h); }
    } closer{file};
    std::string content;
    char chunk[64 * 1024];
    for (;;) {
        win::DWORD read = 0;
        if (!win::ReadFile(file, chunk, sizeof chunk, &read, nullptr)) {
            win::Raise(win::vbErrPathFileAccess, "Vantrell", "Path/File access error");
        }
        if (read == 0) return content;
        // The cap is checked before appending, so a file one byte over the limit raises without
        // growing the buffer further.
        if (content.size() + read > kMaxHostsFileSize) win::Raise(win::vbErrPathFileAccess, "Vantrell", "Path/File access error");
        content.append(chunk, read);
    }
}

// The lines of a text with their own line ends (CR LF, LF or CR); the last may have none.
std::vector<std::string> LinesWithEnds(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            end = text.size();
        } else {
            // A CR directly followed by LF is one two-byte end. A lone CR or a lone LF is a
            // one-byte end, so "a\rb\n" gives "a\r" and "b\n".
            end += text.compare(end, 2, "\r\n") == 0 ? 2 : 1;
        }
        lines.push_back(text.substr(start, end - start));
        start = end;
    }
    return lines;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

bool NamesWord(std::string host, const std::vector<std::string>& Words) {
    host = win::ToLower(host);
    if (!host.empty() && host.back() == '.') host.pop_back();
    for (const std::string& word : Words) {
        if (host == word) return true;
        if (host.size() > word.size() && host.compare(host.size() - word.size(), word.size(), word) == 0 &&
            host[host.size() - word.size() - 1] == '.') {
            return true;
        }
    }
    return false;
}

std::string ReplaceDoubleBackslashes(std::string text) {
    // Each pair of backslashes loses one character. The next search starts after the remaining
    // backslash, so "C:\\\\Dir" (two backslashes) becomes a single one.
    for (size_t at = text.find("\\\\"); at != std::string::npos; at = text.find("\\\\", at + 1)) text.erase(at, 1);
    return text;
}

}  // namespace

std::string HostsFilePath() {
    if (modMain::GetOSPlatform() == 0) return GetWindowsFolder() + "\\hosts.sam";
    return GetSystemFolder() + "\\drivers\\etc\\hosts";
}

bool NamesListedHost(const std::string& sLine, const std::vector<std::string>& Words) {
    // Everything from the first '#' on is cut off before the fields are split, so names inside a
    // comment are never matched.
    const std::string entry = sLine.substr(0, sLine.find('#'));
    // The first field is the address; the host names follow it.
    size_t at = 0;
    bool address = true;
    while (at < entry.size()) {
        while (at < entry.size() && IsBlank(entry[at])) ++at;
        size_t end = at;
        while (end < entry.size() && !IsBlank(entry[end])) ++end;
        if (end > at && !address && NamesWord(entry.substr(at, end - at), Words)) return true;
        if (end > at) address = false;
        at = end;
    }
    return false;
}

int RemoveHostsLines(const std::function<bool(const std::string& sLine)>& drop, const HostsWriter& write) {
    const std::string hosts = HostsFilePath();
    // A rewrite under way (an alert's answer, with the loop running) goes first: reading before
    // it ends would put its line back.
    vantrell::WaitForRewrites();
    // The lines keep their ends, so joining the kept ones restores them byte for byte.
    const std::vector<std::string> lines = LinesWithEnds(ReadWholeFile(hosts));
    std::vector<bool> dropped(lines.size(), false);
    int count = 0;
    for (size_t i = lines.size(); i-- > 0;) {
        std::string bare = lines[i];
        while (!bare.empty() && (bare.back() == '\n' || bare.back() == '\r')) bare.pop_back();
        if (drop(bare)) {
            dropped[i] = true;
            ++count;
        }
    }
    // An unchanged file is not touched: the hosts shield would see a change that is none.
    if (count == 0) return 0;
    std::string kept;
    for (size_t i = 0; i < lines.size(); ++i)
        if (!dropped[i]) kept += lines[i];
    std::error_code error;
    // A given writer replaces the default WriteWholeFile. Either one returning false raises, and
    // the count is then not returned.
    const bool written = write ? write(hosts, std::move(kept), error) : win::WriteWholeFile(hosts, kept, error);
    if (!written) {
        win::Raise(win::vbErrPathFileAccess, "Vantrell", "Path/File access error");
    }
    return count;
}

void FixHostsFile() {
    vantrell::ErrorTrap trap("FixHostsFile");
    trap.step([] {
        // The word list is read once per cleaning, before the file is opened.
        const std::vector<std::string> words = vantrell::HostsWordList();
        RemoveHostsLines([&](const std::string& sLine) { return NamesListedHost(sLine, words); });
    });
}

std::string GetAllFilesFolders(std::string& sFolder, bool bNoRecurse, const std::string& sPattern) {
    return GetAllFilesFoldersMatching(sFolder, bNoRecurse, false, sPattern);
}

std::vector<std::string> GetAppFoldersList() {
    struct Source {
        const char* key;
        const char* value;
    };
    // A null key means the value is a folder name appended to the Program Files folder, not a
    // registry path. The order of this table is the order of the returned list.
    static constexpr std::array<Source, 14> kSources = {{
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\VisualStudio\\6.0", "InstallDir"},
        {"HKEY_CURRENT_USER\\Software\\ahead\\Nero - Burning ROM\\Database", "LocalDbPath"},
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\CLSID\\{012472E7-178B-4A8D-AFCE-535B007269FE}\\InprocServer32", ""},
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Adobe\\Photoshop\\8.0", "ApplicationPath"},
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Adobe\\Photoshop\\9.0", "ApplicationPath"},
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Adobe\\Photoshop\\7.0", "ApplicationPath"},
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\ShockwaveFlash.ShockwaveFlash\\DefaultIcon", ""},
        {"HKEY_CURRENT_USER\\Software\\Macromedia\\Dreamweaver MX 2004\\Helper Applications Preferences\\Editor Group9",
         ""},
        {nullptr, "\\Mozilla Firefox"},
        {"HKEY_CURRENT_USER\\Software\\Mozilla\\Netscape 7.0\\bin", "PathToExe"},
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Symantec\\InstalledApps", "Norton SystemWorks"},
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Autodesk\\3dsmax\\6.0", "Installdir"},
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\ZoneAlarm", "UninstallString"},
        {nullptr, "\\Microsoft Office"},
    }};
    std::vector<std::string> folders;
    for (const Source& source : kSources) {
        folders.push_back(source.key == nullptr
                              ? GetProgramFilesFolder() + source.value
                              : ReplaceDoubleBackslashes(modReg::GetRegValue(source.key, source.value)));
    }
    // Only the first entry has a second source: the uninstall string of the enterprise edition,
    // used when the install folder value is empty.
    if (folders[0].empty()) {
        folders[0] = ReplaceDoubleBackslashes(modReg::GetRegValue(
            "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Visual Studio 6.0 "
            "Enterprise Edition",
            "UninstallString"));
    }
    const win::FileSystemObject fso;
    // Entries are cleared rather than removed, so the list always has fourteen entries and each
    // index stays tied to its table row.
    for (std::string& folder : folders) {
        folder = CutToProgramFolder(folder);
        if (!fso.FolderExists(folder)) folder.clear();
    }
    return folders;
}

std::string CutToProgramFolder(const std::string& sPath) {
    if (sPath.empty()) return "";
    std::vector<std::string> parts;
    // Splits on every backslash, keeping empty parts, so a doubled backslash gives an empty part.
    for (size_t start = 0;;) {
        const size_t at = sPath.find('\\', start);
        parts.push_back(sPath.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) break;
        start = at + 1;
    }
    for (size_t i = 0; i < parts.size(); ++i) {
        if (!win::EqualsNoCase(parts[i], "PROGRAM FILES")) continue;
        // When "Program Files" is the last part, the result ends at it. For example, "C:\Program
        // Files\Vendor\App\app.exe" gives parts C:, Program Files, Vendor, App and app.exe, and
        // ends at "Vendor".
        const size_t last = i + 1 < parts.size() ? i + 1 : i;
        std::string result = parts[0];
        for (size_t k = 1; k <= last; ++k) result += "\\" + parts[k];
        return result;
    }
    return "";
}

bool IsThereExactly(const std::string& sPath) {
    const size_t slash = sPath.find_last_of('\\');
    if (slash == std::string::npos) return false;
    // For a backslash at index 2, as in "C:\boot.ini", the folder keeps its backslash ("C:\"),
    // since "C:" alone would name the drive's current folder. A path without any backslash is
    // never there.
    const win::MachineFolder folder(sPath.substr(0, slash == 2 ? 3 : slash));
    struct stat info {};
    return folder.IsOpen() && folder.Stat(sPath.substr(slash + 1), info);
}

}  // namespace modFileFolder::Program

#include "common/modFileFolderReboot.h"

#include <string>
#include <vector>

#include "common/ErrorTrap.h"
#include "common/VBRuntime.h"
#include "common/modMain.h"
#include "os/processes/Environment.h"
#include "os/files/FileAttributes.h"
#include "os/files/FileHandles.h"
#include "os/files/FileSystemObject.h"
#include "os/files/Files.h"
#include "os/files/RebootOperations.h"
#include "os/machine/Machine.h"
#include "os/machine/Paths.h"
#include "os/types/RuntimeError.h"
#include "os/processes/SystemInfo.h"
#include "os/shell/Shell.h"
#include "os/shell/ShellLink.h"
#include "os/types/Text.h"

namespace modFileFolder {
namespace {

bool IsSectionLine(const std::string& line) {
    const std::string trimmed = VBRuntime::Trim(win::StripAtNul(line.substr(0, line.find_first_of("\r\n"))));
    return !trimmed.empty() && trimmed.front() == '[';
}

bool IsRenameSection(const std::string& line) {
    std::string trimmed = line.substr(0, line.find_first_of("\r\n"));
    return win::EqualsNoCase(VBRuntime::Trim(trimmed), "[Rename]");
}

bool IsBlankLine(const std::string& line) {
    return line.find_first_not_of(" \t\r\n") == std::string::npos;
}

// The file's lines, each with its own line end (the last may have none).
std::vector<std::string> SplitLines(const std::string& content) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < content.size()) {
        const std::size_t end = content.find('\n', start);
        const std::size_t next = end == std::string::npos ? content.size() : end + 1;
        lines.push_back(content.substr(start, next - start));
        start = next;
    }
    return lines;
}

void EndLine(std::string& line) {
    if (line.empty() || line.back() != '\n') line += "\r\n";
}

// The new content: `entry` after the last line of the "[Rename]" section, or a new section at
// the end when the file has none. Everything already there is kept.
std::string AddRenameEntry(const std::string& content, const std::string& entry) {
    std::vector<std::string> lines = SplitLines(content);
    std::size_t section = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (IsRenameSection(lines[i])) {
            section = i;
            break;
        }
    }
    if (section == lines.size()) {
        if (!lines.empty()) EndLine(lines.back());
        lines.push_back("[Rename]\r\n");
        lines.push_back(entry);
    } else {
        std::size_t lastOfSection = section;
        for (std::size_t i = section + 1; i < lines.size() && !IsSectionLine(lines[i]); ++i)
            if (!IsBlankLine(lines[i])) lastOfSection = i;
        EndLine(lines[lastOfSection]);
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(lastOfSection) + 1, entry);
    }
    std::string out;
    for (const auto& line : lines) out += line;
    return out;
}

// WinInit.ini holds "NUL=" once per file, so it is read and rewritten whole rather than through the
// profile calls, which keep one value per key.
void WriteEntry(const std::string& sIniFile, const std::string& entry) {
    constexpr win::ULONGLONG kMaxIniSize = 16u << 20;
    const win::DWORD attributes = win::GetFileAttributes(sIniFile.c_str());
    std::string content;
    if (attributes != win::INVALID_FILE_ATTRIBUTES) {
        if ((attributes & (win::FILE_ATTRIBUTE_DIRECTORY | win::FILE_ATTRIBUTE_READONLY)) != 0)
            win::Raise(win::vbErrPermissionDenied, "modFileFolder", "Permission denied");
        if (!win::ReadWholeFile(sIniFile.c_str(), content, kMaxIniSize))
            win::Raise(win::vbErrPathFileAccess, "modFileFolder", "Path/File access error");
    }
    // A rewrite goes through a temporary file that replaces the old one when the stream closes.
    win::TextStream out = win::FileSystemObject().CreateTextFile(sIniFile, true);
    out.Write(AddRenameEntry(content, entry));
    out.Close();
}

// One argument of a parameters text, quoted so that the machine's programs split it back whole.
std::string QuoteArgument(const std::string& arg) {
    std::string out = "\"";
    std::size_t slashes = 0;
    for (const char c : arg) {
        if (c == '\\') {
            ++slashes;
            continue;
        }
        out.append(c == '"' ? slashes * 2 + 1 : slashes, '\\');
        slashes = 0;
        out += c;
    }
    out.append(slashes * 2, '\\');
    return out + "\"";
}

}  // namespace

void DestroyOnReboot(std::string& sFileName) {
    vantrell::ErrorTrap trap("DestroyOnReboot");
    trap.step([&] {
        const auto longName = win::LongPathOf(sFileName);
        char buffer[256] = {};
        win::GetShortPathName(sFileName.c_str(), buffer, sizeof buffer);
        std::string shortPath(buffer, sizeof buffer);
        sFileName = VBRuntime::Trim(modMain::StripNulls(shortPath));

        const auto winDir = win::EnvironmentValue("WinDir");
        if (!winDir || winDir->empty())
            win::Raise(win::vbErrPathNotFound, "modFileFolder", "The Windows folder is not known");
        const std::string iniFile = *winDir + "\\WinInit.ini";

        const win::DWORD attributes = win::GetFileAttributes(sFileName.c_str());
        if (sFileName.empty() || attributes == win::INVALID_FILE_ATTRIBUTES)
            win::Raise(win::vbErrFileNotFound, "modFileFolder", "File not found");
        const bool isFolder = (attributes & win::FILE_ATTRIBUTE_DIRECTORY) != 0;
        // The short name is all Windows reads; the long name beside it, exactly as it stands on
        // disk, keeps this machine's restart to this file when another sharing its stem goes first
        // or one differing from it only in case is left.
        std::string entry;
        if (longName) entry.append(win::kWinInitLongName).append(*longName).append("\r\n");
        WriteEntry(iniFile, entry + (isFolder ? "DIRNUL=" : "NUL=") + sFileName + "\r\n");
    });
}

std::string GetShortcutTarget(const std::string& sFileName) {
    return win::WshShell().CreateShortcut(sFileName).TargetPath;
}

void RegisterComServer(win::LONG /*hWnd*/, const std::string& sFileName, bool bRegister) {
    char systemFolder[win::MAX_PATH] = {};
    const win::UINT length = win::GetSystemDirectory(systemFolder, sizeof systemFolder);
    if (length == 0 || length >= sizeof systemFolder)
        win::Raise(win::vbErrPathNotFound, "modFileFolder", "The system folder is not known");
    const std::string program = std::string(systemFolder, length) + "\\regsvr32.exe";
    const win::DWORD attributes = win::GetFileAttributes(program.c_str());
    if (attributes == win::INVALID_FILE_ATTRIBUTES || (attributes & win::FILE_ATTRIBUTE_DIRECTORY) != 0)
        win::Raise(win::vbErrFileNotFound, "modFileFolder", "File not found: " + program);
    // The machine is named to the tool, which would otherwise take the default one.
    std::string parameters = bRegister ? "/s" : "/s /u";
    parameters += " --machine " + QuoteArgument(win::CurrentMachine().Folder().string());
    parameters += " " + QuoteArgument(sFileName);
    win::SHELLEXECUTEINFO info;
    info.fMask = win::SEE_MASK_FLAG_NO_UI;
    info.lpVerb = "open";
    info.lpFile = program.c_str();
    info.lpParameters = parameters.c_str();
    info.nShow = win::SW_HIDE;
    // Nobody waits for the tool.
    if (!win::ShellExecuteEx(&info))
        win::Raise(win::vbErrFileNotFound, "modFileFolder", "Cannot start " + program);
}

}  // namespace modFileFolder

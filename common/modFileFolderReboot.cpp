#include "common/modFileFolderReboot.h"

#include <dlfcn.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <thread>
#include <vector>

#include "common/ErrorTrap.h"
#include "common/VBRuntime.h"
#include "common/modMain.h"
#include "os/processes/Environment.h"
#include "os/files/FileAttributes.h"
#include "os/files/FileHandles.h"
#include "os/files/FileSystemObject.h"
#include "os/files/Files.h"
#include "os/machine/Machine.h"
#include "os/machine/Paths.h"
#include "os/types/RuntimeError.h"
#include "os/shell/ShellLink.h"
#include "os/types/Text.h"

extern char** environ;

namespace modFileFolder {
namespace fs = std::filesystem;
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

std::optional<fs::path> ExecutableIn(const fs::path& folder) {
    if (folder.empty()) return std::nullopt;
    const fs::path candidate = folder / "regsvr32";
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    return std::nullopt;
}

std::optional<fs::path> FindRegsvr32() {
    if (const char* dir = std::getenv("VANTRELL_BIN_DIR"); dir != nullptr && *dir != '\0')
        return ExecutableIn(dir);
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (!ec)
        if (auto found = ExecutableIn(self.parent_path())) return found;
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&RegisterComServer), &info) != 0 && info.dli_fname != nullptr)
        if (auto found = ExecutableIn(fs::absolute(info.dli_fname, ec).parent_path())) return found;
    return std::nullopt;
}

}  // namespace

void DestroyOnReboot(std::string& sFileName) {
    vantrell::ErrorTrap trap("DestroyOnReboot");
    trap.step([&] {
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
        WriteEntry(iniFile, std::string(isFolder ? "DIRNUL=" : "NUL=") + sFileName + "\r\n");
    });
}

std::string GetShortcutTarget(const std::string& sFileName) {
    return win::WshShell().CreateShortcut(sFileName).TargetPath;
}

void RegisterComServer(win::LONG /*hWnd*/, const std::string& sFileName, bool bRegister) {
    const auto program = FindRegsvr32();
    if (!program) win::Raise(win::vbErrFileNotFound, "modFileFolder", "File not found: regsvr32");
    // An argument vector, never a command line: the path reaches the tool as one argument.
    std::vector<std::string> args{program->string(), "/s"};
    if (!bRegister) args.push_back("/u");
    args.push_back("--machine");
    args.push_back(win::CurrentMachine().Folder().string());
    args.push_back(sFileName);
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, program->c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        win::Raise(win::vbErrFileNotFound, "modFileFolder", "File not found: regsvr32");
    // Nobody waits for the tool; this thread only reaps it.
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

}  // namespace modFileFolder

/*
 * Carries out ShellExecute and ShellExecuteEx. Both fill a Request and call Execute, which treats
 * the target as an address, a host program, or a document or folder. Addresses with an allowed
 * scheme, and documents and folders, go to the process-wide DocumentOpener; ELF binaries and #!
 * scripts are started with posix_spawn on an argument vector. Execute returns 0 or an error code,
 * which the public calls turn into a value above 32 or the last error. gOpener is guarded by
 * gOpenerMutex and becomes an XdgOpener on first use if none was set.
 */
#include "os/shell/Shell.h"

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <spawn.h>
#include <unistd.h>

#include "os/machine/Machine.h"
#include "os/machine/Paths.h"
#include "os/processes/internal/ProcFs.h"
#include "os/processes/Processes.h"
#include "os/types/Text.h"
#include "os/types/WinError.h"
#include "os/road/internal/Road.h"

extern char** environ;

namespace win {

namespace fs = std::filesystem;

namespace {

// Returned as the HINSTANCE on success, because callers test for a value above 32.
constexpr UINT kSuccess = 42;  // any value above 32

std::mutex gOpenerMutex;
std::shared_ptr<DocumentOpener> gOpener;

// "scheme:..." with a scheme of two or more characters ("C:" is a drive).
bool IsAddress(const std::string& target) {
    const auto colon = target.find(':');
    // The colon < 2 test keeps a one-letter drive from passing as a scheme: "ab:x" is an address,
    // "C:\dir" is not.
    if (colon == std::string::npos || colon < 2) return false;
    for (std::size_t i = 0; i < colon; ++i) {
        const char c = target[i];
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.')) return false;
    }
    return true;
}

// Only addresses of the web and of mail are handed on: a "file:" or script address would reach
// past the machine.
bool IsOpenableAddress(const std::string& target) {
    for (const char* scheme : {"http://", "https://", "ftp://", "mailto:"})
        if (StartsWithNoCase(target, scheme)) return true;
    return false;
}

bool IsAbsoluteWindowsPath(const std::string& path) {
    return path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]));
}

// symlink_status does not follow a link, so a dangling link still counts as existing; a status
// that comes with an error counts as absent.
bool Exists(const fs::path& host) {
    std::error_code ec;
    return fs::symlink_status(host, ec).type() != fs::file_type::not_found && !ec;
}

// The Windows path of a program or document named by the caller, looked up the way the shell
// does for a bare name: the given folder, the system folder, the Windows folder; ".exe" added
// when the name has no extension.
std::optional<std::string> Locate(const std::string& file, const std::string& directory) {
    // An absolute path is returned without checking that it exists; Execute checks afterwards.
    if (IsAbsoluteWindowsPath(file)) return NormalizeWindowsPath(file);
    // A rooted path without a drive is placed on drive C:.
    if (!file.empty() && (file[0] == '\\' || file[0] == '/')) return NormalizeWindowsPath("C:" + file);
    std::vector<std::string> folders;
    if (IsAbsoluteWindowsPath(directory)) folders.push_back(directory);
    const std::string windows = "C:\\" + CurrentMachine().WindowsFolderName();
    folders.push_back(windows + "\\system32");
    folders.push_back(windows);
    const auto separator = file.find_last_of("\\/");
    // The dot is searched for only after the last separator, so "dir.d\tool" counts as having no
    // extension. For a bare name such as "notepad", each folder is tried first for "notepad", then
    // for "notepad.exe".
    const bool hasExtension = file.find('.', separator == std::string::npos ? 0 : separator) != std::string::npos;
    for (const auto& folder : folders) {
        // The empty string means there is no second candidate and is skipped below.
        for (const std::string& name : {file, hasExtension ? std::string() : file + ".exe"}) {
            if (name.empty()) continue;
            const auto path = NormalizeWindowsPath(folder + "\\" + name);
            if (!path) continue;
            const auto host = HostPath(*path);
            if (host && Exists(*host)) return path;
        }
    }
    // Not found anywhere: reported against the first place looked at.
    return NormalizeWindowsPath(folders.front() + "\\" + file);
}

bool IsHostProgram(const fs::path& host) {
    // A host program must be executable by this process and start with the ELF magic or "#!";
    // anything else is treated as a document.
    if (::access(host.c_str(), X_OK) != 0) return false;
    std::ifstream in(host, std::ios::binary);
    char head[4] = {};
    in.read(head, sizeof head);
    const auto got = in.gcount();
    return (got >= 4 && head[0] == '\x7f' && head[1] == 'E' && head[2] == 'L' && head[3] == 'F') ||
           (got >= 2 && head[0] == '#' && head[1] == '!');
}

// Maps posix_spawn errno values to ShellExecute codes; ENOEXEC becomes ERROR_BAD_FORMAT, and any
// unlisted value becomes access denied.
UINT SpawnError(int error) {
    switch (error) {
        case ENOENT: return SE_ERR_FNF;
        case ENOTDIR: return SE_ERR_PNF;
        case ENOMEM: return SE_ERR_OOM;
        case ENOEXEC: return ERROR_BAD_FORMAT;
        default: return SE_ERR_ACCESSDENIED;
    }
}

UINT Spawn(const fs::path& program, const std::vector<std::string>& arguments, const fs::path& folder,
           HANDLE* process) {
    std::vector<std::string> args;
    args.push_back(program.string());
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // The pointers into args stay valid because args is not changed again before posix_spawn.
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The change of folder happens only in the child, so this process keeps its own working
    // folder.
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    // The program gets none of our files, sockets or signal settings.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    // Together with the default-action set below, the child starts with no blocked signals and
    // every signal at its default, whatever this process has masked or ignored.
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int error = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) return SpawnError(error);
    // The handle is asked for only when the caller wants one; 0 is the success result.
    HANDLE handle = AdoptChildProcess(pid, process != nullptr);
    if (process != nullptr) *process = handle;
    return 0;
}

std::optional<fs::path> FindOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return std::nullopt;
    std::string list = path;
    std::size_t start = 0;
    // Using <= lets the entry after the last colon be checked. An empty entry, as in "a::b" or a
    // trailing colon, has end == start and is skipped rather than taken as the current folder.
    while (start <= list.size()) {
        const auto end = std::min(list.find(':', start), list.size());
        const fs::path candidate = fs::path(list.substr(start, end - start)) / name;
        if (end > start && ::access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return std::nullopt;
}

struct Request {
    std::string verb, file, parameters, directory;
    INT show = SW_SHOWNORMAL;
};

UINT Execute(const Request& request, HANDLE* process) {
    const std::string verb = request.verb.empty() ? "open" : request.verb;
    if (request.file.empty()) return SE_ERR_FNF;
    auto opener = GetDocumentOpener();
    if (IsAddress(request.file)) {
        if (!IsOpenableAddress(request.file)) return SE_ERR_NOASSOC;
        OpenRequest open{verb, request.file, {}, false, request.parameters, request.directory, request.show};
        return opener->Open(open);
    }
    const auto windowsPath = Locate(request.file, request.directory);
    const auto host = windowsPath ? HostPath(*windowsPath) : std::nullopt;
    if (!host) return SE_ERR_PNF;
    // A missing file in an existing folder gives SE_ERR_FNF; a missing folder gives SE_ERR_PNF.
    if (!Exists(*host)) return Exists(host->parent_path()) ? SE_ERR_FNF : SE_ERR_PNF;
    std::error_code ec;
    // A link may not lead a machine path to a program or file of the host.
    const fs::path real = fs::canonical(*host, ec);
    // canonical resolves every link on the way; a real path outside the machine, or any resolve
    // error, is refused.
    if (ec || !procfs::MachinePath(real)) return SE_ERR_ACCESSDENIED;
    // The reported target is the machine path of the unresolved host path, or else the Windows
    // path Locate produced.
    const std::string target = procfs::MachinePath(*host).value_or(*windowsPath);
    const bool folder = fs::is_directory(*host, ec);
    if (!folder && IsHostProgram(*host)) {
        // A program accepts only the "open" verb, compared case-insensitively.
        if (!EqualsNoCase(verb, "open")) return SE_ERR_NOASSOC;
        // The working folder: the one given when it is a folder of the machine, else the program's.
        fs::path workFolder = host->parent_path();
        if (IsAbsoluteWindowsPath(request.directory)) {
            const auto dir = HostPath(request.directory);
            if (dir && fs::is_directory(*dir, ec)) workFolder = *dir;
        }
        return Spawn(*host, SplitParameters(request.parameters), workFolder, process);
    }
    if (!folder) {
        for (const char* extension : {".exe", ".com", ".scr"})
            if (EndsWithNoCase(target, extension)) return ERROR_BAD_FORMAT;  // a Windows program this host cannot run
    }
    OpenRequest open{verb, target, *host, folder, request.parameters, request.directory, request.show};
    return opener->Open(open);
}

}  // namespace

// Examples: "a b" c splits into [a b] and [c]; a\\\"b gives a\"b (three backslashes before a quote
// keep one backslash and a literal quote); "" gives one empty argument; trailing blanks add
// nothing.
std::vector<std::string> SplitParameters(std::string_view text) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        if (i >= text.size()) break;
        std::string arg;
        bool quoted = false;
        // Inside quotes, blanks belong to the argument; an unclosed quote runs to the end of the
        // text.
        while (i < text.size() && (quoted || (text[i] != ' ' && text[i] != '\t'))) {
            if (text[i] == '\\') {
                std::size_t slashes = 0;
                while (i < text.size() && text[i] == '\\') ++slashes, ++i;
                if (i < text.size() && text[i] == '"') {
                    // Backslashes before a quote are halved; an odd count also makes the quote
                    // literal and consumes it, while an even count leaves the quote to toggle
                    // quoting.
                    arg.append(slashes / 2, '\\');
                    if (slashes % 2 == 1) {
                        arg += '"';
                        ++i;
                    }
                } else {
                    arg.append(slashes, '\\');
                }
            } else if (text[i] == '"') {
                if (quoted && i + 1 < text.size() && text[i + 1] == '"') {
                    arg += '"';  // "" inside quotes is one quote
                    i += 2;
                } else {
                    quoted = !quoted;
                    ++i;
                }
            } else {
                arg += text[i++];
            }
        }
        out.push_back(std::move(arg));
    }
    return out;
}

// hwnd is not used, and a null string becomes empty, so a null file fails with SE_ERR_FNF. On
// failure the error code is both the last error and the returned HINSTANCE.
HINSTANCE ShellExecute(HWND, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory, INT showCmd) {
    const UINT result = Execute(
        {TextOrEmpty(verb), TextOrEmpty(file), TextOrEmpty(parameters), TextOrEmpty(directory), showCmd}, nullptr);
    if (result != 0) {
        SetLastError(result);
        return reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(result));
    }
    return reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(kSuccess));
}

BOOL ShellExecuteEx(SHELLEXECUTEINFO* info) {
    // cbSize must match this build's structure exactly.
    if (info == nullptr || info->cbSize != sizeof(SHELLEXECUTEINFO)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Cleared up front so hProcess stays null on failure and when the target went to the opener.
    info->hProcess = nullptr;
    HANDLE process = nullptr;
    // A process handle is asked for only with SEE_MASK_NOCLOSEPROCESS.
    const bool wantProcess = (info->fMask & SEE_MASK_NOCLOSEPROCESS) != 0;
    const UINT result = Execute({TextOrEmpty(info->lpVerb), TextOrEmpty(info->lpFile), TextOrEmpty(info->lpParameters),
                                 TextOrEmpty(info->lpDirectory), info->nShow},
                                wantProcess ? &process : nullptr);
    info->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(result == 0 ? kSuccess : result));
    if (result != 0) {
        // The last error uses ERROR_NO_ASSOCIATION for SE_ERR_NOASSOC, while hInstApp keeps the
        // SE_ERR code.
        SetLastError(result == SE_ERR_NOASSOC ? ERROR_NO_ASSOCIATION : result);
        return FALSE;
    }
    info->hProcess = process;
    return TRUE;
}

UINT XdgOpener::Open(const OpenRequest& request) {
    // xdg-open is looked up on PATH on every call.
    const auto program = FindOnPath("xdg-open");
    if (!program) return SE_ERR_NOASSOC;
    // The host path is preferred; an address, which has no host path, is passed as given. No
    // working folder or process handle is asked for.
    const std::string target = request.hostPath.empty() ? request.target : request.hostPath.string();
    return Spawn(*program, {target}, {}, nullptr);
}

UINT RecordingOpener::Open(const OpenRequest& request) {
    // The lock keeps requests from several threads whole; Requests hands back a copy under the
    // same lock.
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
    return result_;
}

std::vector<OpenRequest> RecordingOpener::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::shared_ptr<DocumentOpener> SetDocumentOpener(std::shared_ptr<DocumentOpener> opener) {
    std::lock_guard lock(gOpenerMutex);
    // If none was set yet, the previous opener is reported as a fresh XdgOpener. Passing null
    // leaves gOpener empty, so the next GetDocumentOpener creates a new XdgOpener.
    auto previous = gOpener ? gOpener : std::make_shared<XdgOpener>();
    gOpener = std::move(opener);
    return previous;
}

std::shared_ptr<DocumentOpener> GetDocumentOpener() {
    std::lock_guard lock(gOpenerMutex);
    // Lazy creation happens under the lock, so two first callers share one opener.
    if (!gOpener) gOpener = std::make_shared<XdgOpener>();
    return gOpener;
}

}  // namespace win

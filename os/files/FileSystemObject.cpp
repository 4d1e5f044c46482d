#include "os/files/FileSystemObject.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <vector>

#include "os/road/FileDescriptor.h"
#include "os/files/MachineFiles.h"
#include "os/files/internal/FileCommon.h"
#include "os/machine/Machine.h"
#include "os/machine/Paths.h"
#include "os/types/RuntimeError.h"
#include "os/files/SafeWrite.h"
#include "os/files/internal/DosPattern.h"
#include "os/types/Text.h"
#include "os/types/WinError.h"
#include "os/road/internal/Road.h"

namespace win {

namespace fs = std::filesystem;

namespace {

const char kSource[] = "Microsoft VBScript runtime error";

[[noreturn]] void Fail(long number) {
    const char* text = "Unknown runtime error";
    switch (number) {
        case vbErrFileNotFound: text = "File not found"; break;
        case vbErrFileAlreadyExists: text = "File already exists"; break;
        case vbErrInputPastEnd: text = "Input past end of file"; break;
        case vbErrPermissionDenied: text = "Permission denied"; break;
        case vbErrPathNotFound: text = "Path not found"; break;
        case vbErrBadFileMode: text = "Bad file mode"; break;
        case vbErrDeviceIo: text = "Device I/O error"; break;
        case vbErrInvalidProcedureCall: text = "Invalid procedure call or argument"; break;
        case vbErrBadFileNameOrNumber: text = "Bad file name or number"; break;
        default: break;
    }
    Raise(number, kSource, text);
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// '*' any run of characters, '?' one character (or none at the end of a name); no case.
bool MatchPattern(std::string_view pattern, std::string_view name) {
    size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || ToUpperAscii(pattern[p]) == ToUpperAscii(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && (pattern[p] == '*' || pattern[p] == '?')) ++p;
    return p == pattern.size();
}

bool MatchWildcard(std::string_view pattern, std::string_view name) {
    if (MatchPattern(pattern, name)) return true;
    // "*.*" and "x.*" also take names without an extension.
    const bool anyExtension = pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*";
    return anyExtension && name.find('.') == std::string_view::npos &&
           MatchPattern(pattern.substr(0, pattern.size() - 2), name);
}

bool IsReadOnly(const struct stat& info) { return (info.st_mode & S_IWUSR) == 0; }

std::optional<struct stat> LinkStat(const fs::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
    return info;
}

std::optional<struct stat> Stat(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return info;
}

bool IsFolder(const fs::path& host) {
    const auto info = LinkStat(host);
    return info && S_ISDIR(info->st_mode);
}

// A file: a regular file, or a link to one.
bool IsFile(const fs::path& host) {
    const auto info = Stat(host);
    return info && S_ISREG(info->st_mode);
}

// A Windows path split into its folder and its last part, both resolved on the machine.
struct PathParts {
    std::string windowsFolder;
    std::string name;
    fs::path hostFolder;
};

PathParts SplitPath(const std::string& path) {
    const auto normal = NormalizeWindowsPath(path);
    if (!normal || normal->size() <= 3) Fail(vbErrPathNotFound);
    const size_t cut = normal->find_last_of('\\');
    PathParts split;
    split.windowsFolder = normal->substr(0, cut == 2 ? 3 : cut);
    split.name = normal->substr(cut + 1);
    bool missing = false;
    const auto host = HostPath(split.windowsFolder, &missing);
    if (!host || missing || !IsFolder(*host)) Fail(vbErrPathNotFound);
    split.hostFolder = *host;
    return split;
}

fs::path HostOrFail(const std::string& path, long number) {
    const auto host = HostPath(path);
    if (!host) Fail(number);
    return *host;
}

// Entries of a host folder that a Windows program would see. The folder is reached from drive C:
// without a link: a folder outside is never listed.
std::vector<std::string> ListFolder(const fs::path& folder) {
    FolderEntries dir(OpenMachineFolderToList(CurrentMachine(), folder));
    if (!dir.Open()) Fail(vbErrPermissionDenied);
    std::vector<std::string> names = dir.Names();
    std::erase_if(names, [](const std::string& name) { return IsForbiddenName(name); });
    return names;
}

// Host paths of the files (or folders) that a path with or without wildcards names.
std::vector<fs::path> Matches(const PathParts& split, bool folders) {
    std::vector<fs::path> found;
    if (HasWildcards(split.name)) {
        for (const auto& name : ListFolder(split.hostFolder)) {
            const fs::path host = split.hostFolder / name;
            if (MatchWildcard(split.name, name) && (folders ? IsFolder(host) : !IsFolder(host))) found.push_back(host);
        }
        return found;
    }
    if (auto name = FindEntryNoCase(split.hostFolder, split.name)) {
        const fs::path host = split.hostFolder / *name;
        if (folders ? IsFolder(host) : (!IsFolder(host) && LinkStat(host))) found.push_back(host);
    }
    return found;
}

// True when something in the tree is read-only (the tree itself included).
bool TreeHasReadOnly(const fs::path& host) {
    const auto info = LinkStat(host);
    if (!info) return false;
    if (S_ISLNK(info->st_mode)) return false;
    if (IsReadOnly(*info)) return true;
    if (!S_ISDIR(info->st_mode)) return false;
    FolderEntries dir(OpenMachineFolderToList(CurrentMachine(), host));
    if (!dir.Open()) return true;
    while (const dirent* entry = dir.Next()) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (TreeHasReadOnly(host / name)) return true;
    }
    return false;
}

// Removes `name` of the open folder `parent` with everything below it. Each step names one entry
// of a folder held open, so no link, whenever it is swapped in, leads the removal anywhere else;
// with `force` read-only folders are opened up first.
void RemoveTreeAt(int parent, const std::string& name, bool force) {
    struct stat info {};
    if (::fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return;
    if (S_ISDIR(info.st_mode)) {
        if (force && IsReadOnly(info))
            ::fchmodat(parent, name.c_str(), (info.st_mode & 07777) | S_IRWXU, AT_SYMLINK_NOFOLLOW);
        FolderEntries folder(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!folder.Open()) Fail(vbErrPermissionDenied);
        for (const auto& entry : folder.Names()) RemoveTreeAt(folder.Fd(), entry, force);
        if (::unlinkat(parent, name.c_str(), AT_REMOVEDIR) != 0) Fail(vbErrPermissionDenied);
        return;
    }
    if (::unlinkat(parent, name.c_str(), 0) != 0) Fail(vbErrPermissionDenied);
}

// The open folder that holds `host`, reached from drive C: without following a link; the caller
// closes it.
int HoldingFolder(const fs::path& host) {
    const int folder = OpenMachineFolder(CurrentMachine(), host.parent_path());
    if (folder < 0) Fail(errno == ENOENT ? vbErrPathNotFound : vbErrPermissionDenied);
    return folder;
}

void RemoveTree(const fs::path& host, bool force) {
    const FileDescriptor folder(HoldingFolder(host));
    RemoveTreeAt(folder.Get(), host.filename().string(), force);
}

// Copies one file through a temporary file beside the target; the copy keeps the source's
// read-only state, as a copy keeps attributes. Both files are named in their folders held open,
// reached without a link: a link at either end, or swapped in on the way, is refused.
void CopyOneFile(const fs::path& from, const fs::path& to, bool overwrite) {
    const FileDescriptor fromFolder(HoldingFolder(from));
    const FileDescriptor toFolder(HoldingFolder(to));
    const std::string toName = to.filename().string();
    struct stat existing {};
    if (::fstatat(toFolder.Get(), toName.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISDIR(existing.st_mode)) Fail(vbErrPermissionDenied);
        if (!overwrite) Fail(vbErrFileAlreadyExists);
        if (IsReadOnly(existing)) Fail(vbErrPermissionDenied);
    }
    struct stat info {};
    const FileDescriptor in(OpenPlainFile(fromFolder.Get(), from.filename().c_str(), O_RDONLY, nullptr, &info));
    if (in.Get() < 0) Fail(errno == ENOENT ? vbErrFileNotFound : vbErrPermissionDenied);
    std::string temp;
    const int out = CreateTempAt(toFolder.Get(), toName, temp, 0666);
    if (out < 0) Fail(vbErrPermissionDenied);
    bool ok = true;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(in.Get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) ok = false;
        if (got <= 0) break;
        for (ssize_t done = 0; done < got && ok;) {
            const ssize_t put = ::write(out, buffer + done, static_cast<size_t>(got - done));
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) ok = false;
            else done += put;
        }
        if (!ok) break;
    }
    if (::fchmod(out, info.st_mode & 0700) != 0 || ::close(out) != 0) ok = false;
    if (!ok || ::renameat(toFolder.Get(), temp.c_str(), toFolder.Get(), toName.c_str()) != 0) {
        ::unlinkat(toFolder.Get(), temp.c_str(), 0);
        Fail(vbErrPermissionDenied);
    }
}

ULONGLONG TreeSize(const fs::path& host) {
    ULONGLONG total = 0;
    for (const auto& name : ListFolder(host)) {
        const auto info = LinkStat(host / name);
        if (!info || S_ISLNK(info->st_mode)) continue;
        if (S_ISDIR(info->st_mode)) {
            total += TreeSize(host / name);
        } else if (S_ISREG(info->st_mode)) {
            total += static_cast<ULONGLONG>(info->st_size);
        }
    }
    return total;
}

}  // namespace

// ---- TextStream ----

struct TextStream::Impl {
    int mode = ForReading;
    std::FILE* file = nullptr;
    // For a rewrite: the folder held open, the file the temporary file replaces on close and the
    // temporary itself, both named in that folder.
    FileDescriptor folder{-1};
    std::string target;
    std::string temp;

    ~Impl() {
        try {
            Finish();
        } catch (const RuntimeError&) {
            // A stream dropped without Close cannot report; what was written is kept as far as it got.
        }
    }

    void Finish() {
        if (file == nullptr) return;
        // A rewrite is synced before its rename, so that a crash leaves the old file or the new
        // one whole. An append only adds at the end: a flush is enough, and syncing every log
        // line would stall the caller's thread on the disk.
        const bool flushed = std::fflush(file) == 0 && (temp.empty() || ::fsync(fileno(file)) == 0);
        const bool closed = std::fclose(file) == 0;
        file = nullptr;
        if (!temp.empty()) {
            const std::string from = temp;
            temp.clear();
            if (!flushed || !closed || ::renameat(folder.Get(), from.c_str(), folder.Get(), target.c_str()) != 0) {
                ::unlinkat(folder.Get(), from.c_str(), 0);
                Fail(vbErrDeviceIo);
            }
        } else if (!flushed || !closed) {
            Fail(vbErrDeviceIo);
        }
    }
};

TextStream::Impl& TextStream::Open() {
    if (!impl_ || impl_->file == nullptr) Fail(vbErrBadFileMode);
    return *impl_;
}

bool TextStream::AtEndOfStream() {
    Impl& s = Open();
    if (s.mode != ForReading) Fail(vbErrBadFileMode);
    const int c = std::getc(s.file);
    if (c == EOF) return true;
    std::ungetc(c, s.file);
    return false;
}

std::string TextStream::ReadLine() {
    if (AtEndOfStream()) Fail(vbErrInputPastEnd);
    Impl& s = Open();
    std::string line;
    for (int c = std::getc(s.file); c != EOF; c = std::getc(s.file)) {
        if (c == '\n') break;
        if (c == '\r') {
            const int next = std::getc(s.file);
            if (next != '\n' && next != EOF) std::ungetc(next, s.file);
            break;
        }
        line += static_cast<char>(c);
    }
    return line;
}

std::string TextStream::ReadAll() {
    if (AtEndOfStream()) Fail(vbErrInputPastEnd);
    Impl& s = Open();
    std::string text;
    char buffer[65536];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, s.file)) > 0) text.append(buffer, got);
    return text;
}

void TextStream::Write(std::string_view text) {
    Impl& s = Open();
    if (s.mode == ForReading) Fail(vbErrBadFileMode);
    if (!text.empty() && std::fwrite(text.data(), 1, text.size(), s.file) != text.size()) Fail(vbErrDeviceIo);
}

void TextStream::WriteLine(std::string_view text) {
    Write(text);
    Write("\r\n");
}

void TextStream::Close() {
    if (impl_) impl_->Finish();
}

// ---- Folder ----

std::string Folder::Name() const { return FileSystemObject().GetFileName(path_); }

ULONGLONG Folder::Size() const {
    const fs::path host = HostOrFail(path_, vbErrPathNotFound);
    if (!IsFolder(host)) Fail(vbErrPathNotFound);
    return TreeSize(host);
}

// ---- FileSystemObject: path texts ----

std::string_view FileSystemObject::FileNameIn(std::string_view path) {
    while (path.size() > 0 && IsSeparator(path.back())) path.remove_suffix(1);
    if (path.size() == 2 && path[1] == ':') return {};
    // Searched from the end by hand: find_last_of asks memchr of its two separators at every byte,
    // and the scan asks this of every file it lists.
    for (size_t at = path.size(); at > 0; --at)
        if (IsSeparator(path[at - 1])) return path.substr(at);
    if (path.size() >= 2 && path[1] == ':') return path.substr(2);
    return path;
}

std::string_view FileSystemObject::ExtensionIn(std::string_view path) {
    const std::string_view name = FileNameIn(path);
    const size_t dot = name.find_last_of('.');
    return dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
}

std::string FileSystemObject::GetFileName(std::string_view path) const { return std::string(FileNameIn(path)); }

std::string FileSystemObject::GetParentFolderName(std::string_view path) const {
    while (path.size() > 0 && IsSeparator(path.back())) path.remove_suffix(1);
    const size_t cut = path.find_last_of("\\/");
    if (cut == std::string_view::npos) {
        if (path.size() > 2 && path[1] == ':') return std::string(path.substr(0, 2));
        return "";
    }
    std::string_view parent = path.substr(0, cut);
    while (parent.size() > 0 && IsSeparator(parent.back())) parent.remove_suffix(1);
    if (parent.empty()) return "\\";
    if (parent.size() == 2 && parent[1] == ':') return std::string(parent) + "\\";
    return std::string(parent);
}

std::string FileSystemObject::GetExtensionName(std::string_view path) const { return std::string(ExtensionIn(path)); }

std::string FileSystemObject::GetBaseName(std::string_view path) const {
    const std::string name = GetFileName(path);
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string FileSystemObject::BuildPath(std::string_view path, std::string_view name) const {
    if (path.empty()) return std::string(name);
    if (name.empty()) return std::string(path);
    const bool pathEnds = IsSeparator(path.back()) || (path.size() == 2 && path[1] == ':');
    const bool nameStarts = IsSeparator(name.front());
    if (pathEnds && nameStarts) name.remove_prefix(1);
    if (pathEnds || nameStarts) return std::string(path) + std::string(name);
    return std::string(path) + "\\" + std::string(name);
}

// ---- FileSystemObject: files and folders ----

bool FileSystemObject::FileExists(std::string_view path) const {
    if (path.empty() || HasWildcards(path)) return false;
    bool missing = false;
    const auto host = HostPath(path, &missing);
    return host && !missing && IsFile(*host);
}

bool FileSystemObject::FolderExists(std::string_view path) const {
    if (path.empty() || HasWildcards(path)) return false;
    bool missing = false;
    const auto host = HostPath(path, &missing);
    return host && !missing && IsFolder(*host);
}

void FileSystemObject::CopyFile(const std::string& source, const std::string& destination, bool overwrite) const {
    const PathParts from = SplitPath(source);
    const std::vector<fs::path> files = Matches(from, false);
    if (files.empty()) Fail(vbErrFileNotFound);

    const bool wildcard = HasWildcards(from.name);
    const bool intoFolder = wildcard || (!destination.empty() && IsSeparator(destination.back()));
    if (intoFolder) {
        const auto folder = NormalizeWindowsPath(destination);
        if (!folder) Fail(vbErrPathNotFound);
        const fs::path hostFolder = HostOrFail(*folder, vbErrPathNotFound);
        if (!IsFolder(hostFolder)) Fail(vbErrPathNotFound);
        for (const auto& file : files) CopyOneFile(file, hostFolder / file.filename(), overwrite);
        return;
    }
    const PathParts to = SplitPath(destination);
    const auto existing = FindEntryNoCase(to.hostFolder, to.name);
    CopyOneFile(files.front(), to.hostFolder / existing.value_or(to.name), overwrite);
}

void FileSystemObject::DeleteFile(const std::string& path, bool force) const {
    const PathParts split = SplitPath(path);
    const std::vector<fs::path> files = Matches(split, false);
    if (files.empty()) Fail(vbErrFileNotFound);
    if (!force) {
        for (const auto& file : files) {
            const auto info = LinkStat(file);
            if (info && !S_ISLNK(info->st_mode) && IsReadOnly(*info)) Fail(vbErrPermissionDenied);
        }
    }
    for (const auto& file : files) {
        const FileDescriptor folder(HoldingFolder(file));
        if (::unlinkat(folder.Get(), file.filename().c_str(), 0) != 0 && errno != ENOENT) Fail(vbErrPermissionDenied);
    }
}

void FileSystemObject::DeleteFolder(const std::string& path, bool force) const {
    const PathParts split = SplitPath(path);
    const std::vector<fs::path> folders = Matches(split, true);
    if (folders.empty()) Fail(vbErrPathNotFound);
    // Checked before anything goes, so a refused delete leaves the folders whole.
    if (!force) {
        for (const auto& folder : folders) {
            if (TreeHasReadOnly(folder)) Fail(vbErrPermissionDenied);
        }
    }
    for (const auto& folder : folders) RemoveTree(folder, force);
}

Folder FileSystemObject::CreateFolder(const std::string& path) const {
    const PathParts split = SplitPath(path);
    if (FindEntryNoCase(split.hostFolder, split.name)) Fail(vbErrFileAlreadyExists);
    if (HasWildcards(split.name) || IsForbiddenName(split.name)) Fail(vbErrBadFileNameOrNumber);
    // The machine's folders are its owner's alone, whatever the umask.
    // Made in its folder reached from drive C: without a link and held, never through one.
    const FileDescriptor folder(OpenMachineFolder(CurrentMachine(), split.hostFolder));
    if (folder.Get() < 0) Fail(vbErrPathNotFound);
    if (::mkdirat(folder.Get(), split.name.c_str(), 0700) != 0)
        Fail(errno == EEXIST ? vbErrFileAlreadyExists : vbErrPermissionDenied);
    return Folder(*NormalizeWindowsPath(path));
}

Folder FileSystemObject::GetFolder(const std::string& path) const {
    const auto normal = NormalizeWindowsPath(path);
    if (!normal) Fail(vbErrPathNotFound);
    const fs::path host = HostOrFail(*normal, vbErrPathNotFound);
    if (!IsFolder(host)) Fail(vbErrPathNotFound);
    return Folder(*normal);
}

TextStream FileSystemObject::OpenTextFile(const std::string& path, int ioMode, bool create) const {
    if (ioMode != ForReading && ioMode != ForWriting && ioMode != ForAppending) Fail(vbErrInvalidProcedureCall);
    const PathParts split = SplitPath(path);
    if (HasWildcards(split.name)) Fail(vbErrBadFileNameOrNumber);
    // Reached from drive C: one folder at a time and opened in the folder held open: a link on the
    // way or in the file's place (a log made a link to a file outside) is refused, whenever it
    // is swapped in.
    auto place = ReachMachinePlace(CurrentMachine(), path);
    if (!place) Fail(GetLastError() == ERROR_ACCESS_DENIED ? vbErrPermissionDenied : vbErrPathNotFound);
    if (place->exists && !S_ISREG(place->info.st_mode)) Fail(vbErrPermissionDenied);
    if (!place->exists && !create) Fail(vbErrFileNotFound);
    if (place->exists && ioMode != ForReading && IsReadOnly(place->info)) Fail(vbErrPermissionDenied);

    auto impl = std::make_shared<TextStream::Impl>();
    impl->mode = ioMode;
    if (ioMode == ForWriting) {
        // A rewrite goes to a temporary file that replaces the old one when the stream closes.
        const int fd = CreateTempAt(place->folder.Get(), place->name, impl->temp, place->exists ? 0666 : 0600);
        if (fd < 0) Fail(vbErrPermissionDenied);
        ::fchmod(fd, place->exists ? (place->info.st_mode & 07777) : 0600);
        impl->folder = FileDescriptor(place->folder.Release());
        impl->target = place->name;
        impl->file = ::fdopen(fd, "wb");
        if (impl->file == nullptr) {
            ::close(fd);
            ::unlinkat(impl->folder.Get(), impl->temp.c_str(), 0);
            impl->temp.clear();
            Fail(vbErrPermissionDenied);
        }
        return TextStream(impl);
    }
    const int flags = ioMode == ForReading ? O_RDONLY : (O_WRONLY | O_APPEND);
    // A new file is its owner's alone, whatever the umask; a pipe swapped in holds nothing up.
    const int fd = OpenPlainFile(place->folder.Get(), place->name.c_str(), flags | (create ? O_CREAT : 0),
                                 place->exists ? &place->info : nullptr);
    if (fd < 0) Fail(errno == ENOENT ? vbErrFileNotFound : vbErrPermissionDenied);
    impl->file = ::fdopen(fd, ioMode == ForReading ? "rb" : "ab");
    if (impl->file == nullptr) {
        ::close(fd);
        Fail(vbErrPermissionDenied);
    }
    return TextStream(impl);
}

TextStream FileSystemObject::CreateTextFile(const std::string& path, bool overwrite) const {
    const PathParts split = SplitPath(path);
    if (const auto existing = FindEntryNoCase(split.hostFolder, split.name)) {
        const auto info = LinkStat(split.hostFolder / *existing);
        if (!overwrite || (info && S_ISDIR(info->st_mode))) Fail(vbErrFileAlreadyExists);
    }
    return OpenTextFile(path, ForWriting, true);
}

}  // namespace win

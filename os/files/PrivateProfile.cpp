#include "os/files/PrivateProfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "os/machine/Machine.h"
#include "os/machine/Paths.h"
#include "os/road/FileDescriptor.h"
#include "os/files/MachineFiles.h"
#include "os/files/SafeWrite.h"
#include "os/files/internal/ProfileCache.h"
#include "os/types/Text.h"
#include "os/types/WinError.h"
#include "os/road/internal/Road.h"

namespace win {

namespace fs = std::filesystem;

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimLeadingBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    return text;
}

// "[name]" -> name; nullopt when the line is no section header.
std::optional<std::string_view> SectionName(std::string_view line) {
    line = TrimLeadingBlanks(line);
    if (line.empty() || line.front() != '[') return std::nullopt;
    const size_t close = line.find(']');
    if (close == std::string_view::npos) return TrimBlanks(line.substr(1));
    return TrimBlanks(line.substr(1, close - 1));
}

struct KeyLine {
    std::string_view key;
    std::string_view value;
};

// "key = value" -> key, value. Blanks around the key and before the value go; blanks after the
// value stay, as callers that read fixed-width texts rely on.
std::optional<KeyLine> ParseKeyLine(std::string_view line) {
    const std::string_view trimmed = TrimLeadingBlanks(line);
    if (trimmed.empty() || trimmed.front() == ';') return std::nullopt;
    const size_t equals = trimmed.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    return KeyLine{TrimBlanks(trimmed.substr(0, equals)), TrimLeadingBlanks(trimmed.substr(equals + 1))};
}

std::string_view Unquote(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

// The host file behind the name a caller passes; a bare name lives in the Windows folder.
std::optional<fs::path> ProfileHostPath(LPCSTR fileName) {
    if (fileName == nullptr || *fileName == '\0') return std::nullopt;
    std::string name(fileName);
    if (name.find_first_of("\\/:") == std::string::npos) {
        if (!HasCurrentMachine()) return std::nullopt;
        name = "C:\\" + CurrentMachine().WindowsFolderName() + "\\" + name;
    }
    return HostPath(name);
}

// The lines of the file a caller names. A name spelt as on disk maps to the same file as long as
// a file is there (the search by case takes a file spelt as asked first): a settings file read at
// every finding of a scan is then one look-up.
std::shared_ptr<const ProfileCache::Lines> ReadProfile(LPCSTR fileName) {
    ProfileCache& cache = ProfileCache::Instance();
    if (fileName == nullptr || *fileName == '\0' || !HasCurrentMachine()) {
        const auto host = ProfileHostPath(fileName);
        return host ? cache.Read(*host) : nullptr;
    }
    const std::string key = CurrentMachine().Folder().string() + '\n' + fileName;
    if (const auto known = cache.Remembered(key)) {
        if (auto lines = cache.Read(*known)) return lines;
    }
    const auto host = ProfileHostPath(fileName);
    if (!host) return nullptr;
    auto lines = cache.Read(*host);
    if (lines) {
        std::string name(fileName);
        if (name.find_first_of("\\/:") == std::string::npos)
            name = "C:\\" + CurrentMachine().WindowsFolderName() + "\\" + name;
        if (WrittenHostPath(name) == host) cache.Remember(key, *host);
    }
    return lines;
}

// The profile about to be rewritten, read on the machine's one road (no link on the way or at the end).
std::optional<std::string> ReadWhole(const fs::path& host) {
    const auto windowsPath = WindowsPath(host);
    if (!windowsPath) return std::nullopt;
    const FileDescriptor file(OpenMachineFile(*windowsPath, O_RDONLY));
    if (file.Get() < 0) return std::nullopt;
    return ProfileCache::ReadText(file.Get());
}

// Copies `text` as one NUL-ended string, cut to fit.
DWORD CopyOut(std::string_view text, LPSTR buffer, DWORD size) {
    const size_t n = text.size() < size - 1 ? text.size() : size - 1;
    text.copy(buffer, n);
    buffer[n] = '\0';
    return static_cast<DWORD>(n);
}

// Copies names as NUL-separated strings ended by a double NUL; a list that does not fit is cut
// and still ends in two NULs, and the result is then size-2.
DWORD CopyList(const std::vector<std::string>& names, LPSTR buffer, DWORD size) {
    if (size < 2) {
        buffer[0] = '\0';
        return 0;
    }
    size_t pos = 0;
    for (const auto& name : names) {
        if (pos + name.size() + 1 > size - 1) {
            const size_t room = size - 2 > pos ? size - 2 - pos : 0;
            name.copy(buffer + pos, room);
            buffer[size - 2] = '\0';
            buffer[size - 1] = '\0';
            return size - 2;
        }
        name.copy(buffer + pos, name.size());
        pos += name.size();
        buffer[pos++] = '\0';
    }
    buffer[pos] = '\0';
    if (pos == 0 && size > 1) buffer[1] = '\0';
    return static_cast<DWORD>(pos);
}

}  // namespace

DWORD GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size,
                              LPCSTR fileName) {
    if (buffer == nullptr || size == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::shared_ptr<const ProfileCache::Lines> content;
    content = ReadProfile(fileName);
    static const ProfileCache::Lines kNoLines;
    const ProfileCache::Lines& lines = content ? *content : kNoLines;

    if (section == nullptr) {
        std::vector<std::string> names;
        for (const auto& line : lines) {
            if (auto name = SectionName(line)) names.emplace_back(*name);
        }
        SetLastError(content ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND);
        return CopyList(names, buffer, size);
    }

    bool inSection = false;
    bool sectionFound = false;
    std::vector<std::string> keys;
    for (const auto& line : lines) {
        if (auto name = SectionName(line)) {
            // Only the first section of a name counts, as later duplicates are never read.
            if (inSection) break;
            inSection = !sectionFound && EqualsNoCase(*name, section);
            sectionFound = sectionFound || inSection;
            continue;
        }
        if (!inSection) continue;
        const auto parsed = ParseKeyLine(line);
        if (!parsed) continue;
        if (key == nullptr) {
            keys.emplace_back(parsed->key);
        } else if (EqualsNoCase(parsed->key, key)) {
            SetLastError(ERROR_SUCCESS);
            return CopyOut(Unquote(parsed->value), buffer, size);
        }
    }
    if (key == nullptr) {
        SetLastError(sectionFound ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND);
        return CopyList(keys, buffer, size);
    }
    // The default loses its trailing blanks; a value read from the file keeps them.
    std::string_view fallback = defaultValue != nullptr ? std::string_view(defaultValue) : std::string_view();
    while (!fallback.empty() && IsBlank(fallback.back())) fallback.remove_suffix(1);
    SetLastError(ERROR_FILE_NOT_FOUND);
    return CopyOut(fallback, buffer, size);
}

UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName) {
    if (section == nullptr || key == nullptr) return static_cast<UINT>(defaultValue);
    char buffer[256];
    const DWORD length = GetPrivateProfileString(section, key, nullptr, buffer, sizeof buffer, fileName);
    if (length == 0) {
        // An empty value and a missing key both read as nothing; only a missing key gives the default.
        if (GetLastError() == ERROR_FILE_NOT_FOUND) return static_cast<UINT>(defaultValue);
        return 0;
    }
    std::string_view text = TrimLeadingBlanks(std::string_view(buffer, length));
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    UINT number = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') break;
        number = number * 10 + static_cast<UINT>(c - '0');  // wraps like the 32-bit original
    }
    return negative ? 0u - number : number;
}

BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName) {
    // A line break (or a ']' in a section name, an '=' in a key) would let the text write lines or
    // keys of its own into the file; such a text is refused rather than written.
    auto breaksLines = [](LPCSTR text, const char* extra) {
        if (text == nullptr) return false;
        return std::string_view(text).find_first_of(std::string("\r\n") + extra) != std::string_view::npos;
    };
    if (section == nullptr || breaksLines(section, "]") || breaksLines(key, "=") || breaksLines(value, "")) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const auto host = ProfileHostPath(fileName);
    if (!host) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    std::error_code ec;
    if (!fs::is_directory(host->parent_path(), ec)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    if (fs::is_directory(*host, ec)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    const bool exists = fs::exists(*host, ec);
    struct stat info {};
    if (exists && ::stat(host->c_str(), &info) == 0 && (info.st_mode & S_IWUSR) == 0) {
        SetLastError(ERROR_ACCESS_DENIED);  // a read-only file stays as it is
        return FALSE;
    }
    std::optional<std::string> content;
    if (exists) {
        content = ReadWhole(*host);
        if (!content) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
    }
    std::vector<std::string> lines = content ? ProfileCache::SplitLines(*content) : std::vector<std::string>{};

    // Locate the section: its header line and the end of its lines.
    size_t header = lines.size();
    for (size_t i = 0; i < lines.size(); ++i) {
        auto name = SectionName(lines[i]);
        if (name && EqualsNoCase(*name, section)) {
            header = i;
            break;
        }
    }
    size_t end = lines.size();
    if (header < lines.size()) {
        for (size_t i = header + 1; i < lines.size(); ++i) {
            if (SectionName(lines[i])) {
                end = i;
                break;
            }
        }
    }

    bool changed = false;
    if (key == nullptr) {
        if (header < lines.size()) {
            const auto first = lines.begin() + static_cast<std::ptrdiff_t>(header);
            lines.erase(first, lines.begin() + static_cast<std::ptrdiff_t>(end));
            changed = true;
        }
    } else {
        size_t keyLine = end;
        if (header < lines.size()) {
            for (size_t i = header + 1; i < end; ++i) {
                const auto parsed = ParseKeyLine(lines[i]);
                if (parsed && EqualsNoCase(parsed->key, key)) {
                    keyLine = i;
                    break;
                }
            }
        }
        if (value == nullptr) {
            if (keyLine < end) {
                lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(keyLine));
                changed = true;
            }
        } else {
            const std::string entry = std::string(key) + "=" + value;
            if (keyLine < end) {
                lines[keyLine] = entry;
            } else if (header < lines.size()) {
                // After the section's last entry, before the blank lines that separate it from the next.
                size_t at = end;
                while (at > header + 1 && TrimBlanks(lines[at - 1]).empty()) --at;
                lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), entry);
            } else {
                lines.push_back("[" + std::string(section) + "]");
                lines.push_back(entry);
            }
            changed = true;
        }
    }
    if (!changed) {
        SetLastError(ERROR_SUCCESS);
        return TRUE;
    }
    std::string out;
    for (const auto& line : lines) {
        out += line;
        out += "\r\n";
    }
    // A new profile file is its owner's alone, as every file of the machine.
    const auto windowsPath = WindowsPath(*host);
    if (!windowsPath || !WriteWholeFile(*windowsPath, out, ec)) {
        SetLastError(ec == std::errc::no_such_file_or_directory ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED);
        return FALSE;
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

}  // namespace win

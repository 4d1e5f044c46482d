/*
 * Converts between Windows paths and host paths. NormalizeWindowsPath splits a drive-letter path
 * on either separator and rebuilds it with "." and ".." folded. WindowsPath compares a host path
 * component by component with the machine's drive_c and spells the rest as "C:\...".
 * IsForbiddenName tests each character against a table built once.
 */
#include "os/machine/Paths.h"

#include <array>
#include <vector>

#include "os/machine/Machine.h"
#include "os/types/Text.h"

namespace win {

namespace fs = std::filesystem;

std::optional<std::string> NormalizeWindowsPath(std::string_view windowsPath) {
    // The host would read a NUL as the end of the path: such a text names no file.
    if (windowsPath.find('\0') != std::string_view::npos) return std::nullopt;
    // Only text beginning "X:" is accepted, so relative and UNC paths give nullopt.
    if (windowsPath.size() < 2 || windowsPath[1] != ':') return std::nullopt;
    const char drive = ToUpperAscii(windowsPath[0]);
    if (drive < 'A' || drive > 'Z') return std::nullopt;
    std::vector<std::string_view> parts;
    size_t pos = 2;
    // The `<=` lets the text after the last separator be read as a part. For "c:/a/.." the parts
    // are "" (skipped), "a" (pushed) and ".." (pops it), giving "C:\".
    while (pos <= windowsPath.size()) {
        size_t end = windowsPath.find_first_of("\\/", pos);
        if (end == std::string_view::npos) end = windowsPath.size();
        const std::string_view part = windowsPath.substr(pos, end - pos);
        if (part == "..") {
            // A ".." at the drive's root is dropped, so the result never climbs above the root.
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        pos = end + 1;
    }
    std::string out(1, drive);
    out += ':';
    if (parts.empty()) return out + '\\';
    for (const auto& part : parts) {
        out += '\\';
        out += part;
    }
    return out;
}

std::optional<std::string> WindowsPath(const fs::path& hostPath) { return WindowsPath(CurrentMachine(), hostPath); }

std::optional<std::string> WindowsPath(const Machine& machine, const fs::path& hostPath) {
    // Both sides are normalized lexically, without touching the disk, so "x/./y" and "x//y"
    // compare equal; components are compared exactly, with case.
    const fs::path root = machine.DriveC().lexically_normal();
    const fs::path path = hostPath.lexically_normal();
    auto rootIt = root.begin();
    auto pathIt = path.begin();
    for (; rootIt != root.end(); ++rootIt, ++pathIt) {
        // A normalized root that ends in a separator yields an empty last element; stopping there
        // lets "drive_c/" match.
        if (rootIt->empty()) break;  // trailing separator of the root
        if (pathIt == path.end() || *rootIt != *pathIt) return std::nullopt;
    }
    std::string out = "C:";
    for (; pathIt != path.end(); ++pathIt) {
        if (pathIt->empty()) continue;
        out += '\\';
        out += pathIt->string();
    }
    // The drive_c folder itself maps to "C:\".
    if (out == "C:") out += '\\';
    return out;
}

bool IsForbiddenName(std::string_view name) {
    // A table read once a character: every name of every listing is checked.
    static constexpr std::array<bool, 256> kForbidden = [] {
        std::array<bool, 256> forbidden{};
        // Code 0 is left false, so a NUL alone does not make a name forbidden.
        for (int c = 1; c <= 31; ++c) forbidden[static_cast<std::size_t>(c)] = true;
        for (const unsigned char c : std::string_view("\\/:*?\"<>|")) forbidden[c] = true;
        return forbidden;
    }();
    bool found = false;
    // Every character is read with no early exit.
    for (const char c : name) found |= kForbidden[static_cast<unsigned char>(c)];
    return found;
}

}  // namespace win

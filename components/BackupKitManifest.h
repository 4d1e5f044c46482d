#pragma once
// The manifest of a backup archive: which entry holds which file (the Windows path it came from,
// its attributes, size, time and MD5) and which registry key. A restore writes only what it names.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrell::backupkit {

inline constexpr char kManifestEntry[] = "manifest.txt";

struct ManifestFile {
    std::string entry;        // the zip entry holding the content
    std::string windowsPath;  // "C:\...", where the file came from
    std::uint32_t attributes = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;  // last write time, ns since 1970
    std::string md5;              // 32 lower-case hexadecimal digits
};

struct ManifestFolder {
    std::string windowsPath;
    std::uint32_t attributes = 0;
};

struct ManifestKey {
    std::string entry;    // the zip entry holding the key's tree as .reg text
    std::string keyPath;  // "HKEY_LOCAL_MACHINE\..."
    std::string md5;
};

struct Manifest {
    std::vector<ManifestFolder> folders;
    std::vector<ManifestFile> files;
    std::vector<ManifestKey> keys;
};

std::string FormatManifest(const Manifest& manifest);

// Parses and checks a manifest read from an archive: every path must be a normalized absolute
// path on drive C: (no "..", no relative or host path, no forbidden name), every key path must
// have a known root, entry names must be the kit's own and unique. On a fault returns nullopt and
// says why in `error`.
std::optional<Manifest> ParseManifest(std::string_view text, std::string& error);

// A Windows path the kit accepts in an archive: "C:\" and names, normalized as the machine does.
bool IsRestorableWindowsPath(std::string_view windowsPath);

}  // namespace vantrell::backupkit

/*
 * Reads Windows shortcut files for WshShell.CreateShortcut. A .url file is read as an INI file for
 * its URL; a .lnk file is parsed as a shell link. ParseShellLink checks the 0x4C-byte header and
 * the class id, skips the id list, and takes the target from the LinkInfo block when there is one.
 * It then reads the counted strings and, if no target was found, falls back to the relative path
 * resolved against the link's folder. All reads go through Bytes, which returns false instead of
 * reading past the data, so a malformed file makes the parse fail.
 */
#include "os/shell/ShellLink.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "os/files/MachineFiles.h"
#include "os/files/PrivateProfile.h"
#include "os/machine/Paths.h"
#include "os/types/CodePage1252.h"
#include "os/types/RuntimeError.h"
#include "os/types/Text.h"

namespace win {

namespace {

// Bits of the flags word at 0x14; the strings they mark are read in the order of the present array
// in ParseShellLink.
constexpr std::uint32_t kHasIdList = 0x1, kHasLinkInfo = 0x2, kHasName = 0x4, kHasRelativePath = 0x8,
                        kHasWorkingDir = 0x10, kHasArguments = 0x20, kHasIconLocation = 0x40, kIsUnicode = 0x80,
                        kForceNoLinkInfo = 0x100;
constexpr std::uint32_t kVolumeIdAndLocalBasePath = 0x1, kCommonNetworkRelativeLink = 0x2;
constexpr std::size_t kHeaderSize = 0x4C;
constexpr unsigned char kLinkClsid[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                          0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
// Upper bound on the link file read: 4 MiB.
constexpr std::size_t kMaxLinkFile = 4u << 20;

class Bytes {
public:
    explicit Bytes(std::string_view data) : data_(data) {}
    bool U16(std::size_t at, std::uint32_t& out) const {
        // The at > size test comes first so that size - at cannot wrap. With size 5, at 4 fails
        // and at 3 reads bytes 3 and 4, little-endian.
        if (at > data_.size() || data_.size() - at < 2) return false;
        out = Byte(at) | (Byte(at + 1) << 8);
        return true;
    }
    bool U32(std::size_t at, std::uint32_t& out) const {
        std::uint32_t low = 0, high = 0;
        if (!U16(at, low) || !U16(at + 2, high)) return false;
        out = low | (high << 16);
        return true;
    }
    // A NUL-ended ANSI text starting at `at` and ending before `limit`.
    bool AnsiZ(std::size_t at, std::size_t limit, std::string& out) const {
        // The limit is clamped to the data, and text with no NUL before the limit fails.
        if (limit > data_.size()) limit = data_.size();
        for (std::size_t i = at; i < limit; ++i) {
            if (data_[i] == '\0') {
                out.assign(data_.substr(at, i - at));
                return true;
            }
        }
        return false;
    }
    bool WideZ(std::size_t at, std::size_t limit, std::string& out) const {
        if (limit > data_.size()) limit = data_.size();
        std::u16string text;
        // The test i + 2 <= limit drops an odd last byte; units are little-endian and converted
        // with Utf16ToAnsi at the NUL.
        for (std::size_t i = at; i + 2 <= limit; i += 2) {
            const char16_t unit = static_cast<char16_t>(Byte(i) | (Byte(i + 1) << 8));
            if (unit == 0) {
                out = Utf16ToAnsi(text);
                return true;
            }
            text += unit;
        }
        return false;
    }
    std::size_t Size() const { return data_.size(); }
    std::string_view View() const { return data_; }

private:
    std::uint32_t Byte(std::size_t at) const { return static_cast<unsigned char>(data_[at]); }
    std::string_view data_;
};

std::string JoinTarget(const std::string& base, const std::string& suffix) {
    // A backslash is added only between two non-empty parts when base does not already end with
    // one: "C:\" + "a" gives "C:\a", and "C:\d" + "a" gives "C:\d\a".
    if (base.empty() || suffix.empty() || base.back() == '\\') return base + suffix;
    return base + "\\" + suffix;
}

// The target a LinkInfo structure names; false when it is malformed.
bool ReadLinkInfo(const Bytes& bytes, std::size_t start, std::size_t end, std::string& target) {
    // Offsets are relative to the LinkInfo start: header size at +4, flags at +8, local base path
    // at +16, network block at +20, common suffix at +24.
    std::uint32_t headerSize = 0, flags = 0, localOffset = 0, networkOffset = 0, suffixOffset = 0;
    if (!bytes.U32(start + 4, headerSize) || !bytes.U32(start + 8, flags) || !bytes.U32(start + 16, localOffset) ||
        !bytes.U32(start + 20, networkOffset) || !bytes.U32(start + 24, suffixOffset))
        return false;
    // The header must at least hold the fields read above and fit inside the block.
    if (headerSize < 0x1C || headerSize > end - start) return false;
    auto ansiAt = [&](std::uint32_t offset, std::string& out) {
        // Offset 0 means the string is absent and reads as empty; any other offset must land
        // inside the block.
        return offset == 0 ? (out.clear(), true) : (offset < end - start && bytes.AnsiZ(start + offset, end, out));
    };
    auto wideAt = [&](std::uint32_t offset, std::string& out) {
        return offset == 0 ? (out.clear(), true) : (offset < end - start && bytes.WideZ(start + offset, end, out));
    };
    std::string suffix;
    if (!ansiAt(suffixOffset, suffix)) return false;
    std::string local;
    if ((flags & kVolumeIdAndLocalBasePath) != 0 && !ansiAt(localOffset, local)) return false;
    // A header of 0x24 bytes or more also carries the Unicode offsets at +28 and +32.
    if (headerSize >= 0x24) {
        // The Unicode forms, when present, keep what the ANSI code page could not.
        std::uint32_t localWide = 0, suffixWide = 0;
        if (!bytes.U32(start + 28, localWide) || !bytes.U32(start + 32, suffixWide)) return false;
        std::string text;
        // A Unicode form replaces the ANSI one only when it reads and is non-empty; otherwise the
        // ANSI text stays.
        if ((flags & kVolumeIdAndLocalBasePath) != 0 && localWide != 0 && wideAt(localWide, text) && !text.empty())
            local = text;
        if (suffixWide != 0 && wideAt(suffixWide, text) && !text.empty()) suffix = text;
    }
    // A local base path takes precedence over a network link when both flags are set.
    if ((flags & kVolumeIdAndLocalBasePath) != 0) {
        target = JoinTarget(local, suffix);
        return true;
    }
    if ((flags & kCommonNetworkRelativeLink) != 0) {
        if (networkOffset == 0 || networkOffset >= end - start) return false;
        const std::size_t network = start + networkOffset;
        std::uint32_t networkSize = 0, netNameOffset = 0;
        if (!bytes.U32(network, networkSize) || !bytes.U32(network + 8, netNameOffset)) return false;
        // The network block must be at least 0x14 bytes and lie inside the LinkInfo, and its name
        // offset must fall inside the block.
        if (networkSize < 0x14 || networkSize > end - network || netNameOffset >= networkSize) return false;
        std::string netName;
        if (!bytes.AnsiZ(network + netNameOffset, network + networkSize, netName)) return false;
        target = JoinTarget(netName, suffix);
        return true;
    }
    // Neither flag is set: valid but with no target, so ParseShellLink falls back to the relative
    // path.
    target.clear();
    return true;
}

// A relative path of the link, taken from the link's own folder.
std::string ResolveRelative(const std::string& relative, std::string_view linkFolder) {
    // With linkFolder "C:\Links": "D:\x" stays as is, "\x" becomes "C:\x", and "x" becomes
    // "C:\Links\x". A folder without a drive gives an empty result for the last two.
    if (relative.empty()) return "";
    std::string combined;
    if (relative.size() >= 2 && relative[1] == ':') {
        combined = relative;
    } else if (linkFolder.size() < 2 || linkFolder[1] != ':') {
        return "";
    } else if (relative.front() == '\\') {
        combined = std::string(linkFolder.substr(0, 2)) + relative;
    } else {
        combined = std::string(linkFolder) + "\\" + relative;
    }
    return NormalizeWindowsPath(combined).value_or("");
}

}  // namespace

bool ParseShellLink(std::string_view data, std::string_view linkFolder, ShellLinkInfo& info) {
    const Bytes bytes(data);
    std::uint32_t headerSize = 0, flags = 0;
    if (!bytes.U32(0, headerSize) || headerSize != kHeaderSize || data.size() < kHeaderSize ||
        std::memcmp(data.data() + 4, kLinkClsid, sizeof kLinkClsid) != 0 || !bytes.U32(0x14, flags))
        return false;
    std::size_t pos = kHeaderSize;
    if ((flags & kHasIdList) != 0) {
        std::uint32_t idListSize = 0;
        // A 16-bit size followed by that many bytes; the id list is skipped whole. The U16 success
        // already guarantees that pos + 2 does not exceed the size.
        if (!bytes.U16(pos, idListSize) || idListSize > data.size() - pos - 2) return false;
        pos += 2 + idListSize;
    }
    std::string target;
    if ((flags & kHasLinkInfo) != 0) {
        std::uint32_t linkInfoSize = 0;
        if (!bytes.U32(pos, linkInfoSize) || linkInfoSize < 0x1C || linkInfoSize > data.size() - pos) return false;
        // With kForceNoLinkInfo the block is still skipped by its size, but its target is not
        // read.
        if ((flags & kForceNoLinkInfo) == 0 && !ReadLinkInfo(bytes, pos, pos + linkInfoSize, target)) return false;
        pos += linkInfoSize;
    }
    const bool unicode = (flags & kIsUnicode) != 0;
    std::string strings[5];
    const std::uint32_t present[5] = {kHasName, kHasRelativePath, kHasWorkingDir, kHasArguments, kHasIconLocation};
    for (int i = 0; i < 5; ++i) {
        if ((flags & present[i]) == 0) continue;
        std::uint32_t count = 0;
        if (!bytes.U16(pos, count)) return false;
        pos += 2;
        // count is in characters, so a Unicode string of 5 takes 10 bytes.
        const std::size_t length = unicode ? count * 2u : count;
        if (length > data.size() - pos) return false;
        if (unicode) {
            std::u16string text;
            for (std::size_t k = 0; k < count; ++k) {
                text += static_cast<char16_t>(static_cast<unsigned char>(data[pos + 2 * k]) |
                                              (static_cast<unsigned char>(data[pos + 2 * k + 1]) << 8));
            }
            strings[i] = Utf16ToAnsi(text);
        } else {
            strings[i].assign(data.substr(pos, length));
        }
        pos += length;
    }
    // The relative path (strings[1]) is used only when LinkInfo gave no target.
    if (target.empty()) target = ResolveRelative(strings[1], linkFolder);
    // The name and icon location are read only to move pos past them.
    info.TargetPath = target;
    info.WorkingDirectory = strings[2];
    info.Arguments = strings[3];
    return true;
}

WshShortcut WshShell::CreateShortcut(const std::string& pathName) const {
    // The extension test is case-insensitive; any other ending goes to Raise before anything is
    // read.
    const bool isLink = EndsWithNoCase(pathName, ".lnk");
    if (!isLink && !EndsWithNoCase(pathName, ".url"))
        Raise(vbErrInvalidProcedureCall, "WshShell.CreateShortcut",
              "The shortcut pathname must end with .lnk or .url.");
    WshShortcut shortcut;
    const auto normal = NormalizeWindowsPath(pathName);
    // FullName is the normalized path, or the text as given when normalization fails, in which
    // case nothing else is filled.
    shortcut.FullName = normal.value_or(pathName);
    if (!normal) return shortcut;
    if (!isLink) {
        char url[2048];
        // The URL key of [InternetShortcut]; a missing key or file gives an empty TargetPath.
        GetPrivateProfileString("InternetShortcut", "URL", "", url, sizeof url, normal->c_str());
        shortcut.TargetPath = url;
        return shortcut;
    }
    // Read on the road: a plain file only, never through a link nor waited on.
    const auto data = ReadMachineFile(*normal, kMaxLinkFile);
    // An unreadable link leaves every field except FullName empty.
    if (!data) return shortcut;
    const size_t cut = normal->find_last_of('\\');
    // For "C:\a.lnk" cut is 2, so the folder keeps its root backslash as "C:\"; for "C:\d\a.lnk"
    // it is "C:\d".
    const std::string folder = normal->substr(0, cut == 2 ? 3 : cut);
    ShellLinkInfo info;
    // A failed parse leaves TargetPath, Arguments and WorkingDirectory empty.
    if (ParseShellLink(*data, folder, info)) {
        shortcut.TargetPath = info.TargetPath;
        shortcut.Arguments = info.Arguments;
        shortcut.WorkingDirectory = info.WorkingDirectory;
    }
    return shortcut;
}

}  // namespace win

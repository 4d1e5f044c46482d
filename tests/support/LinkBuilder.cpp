/*
 * Assembles the bytes of a shortcut file from a LinkSpec. A fixed header whose flags record which
 * optional sections follow comes first, then the ID list, the LinkInfo and the counted strings in
 * that order, and a closing zero. All numbers are written little-endian through Put16 and Put32.
 */
#include "tests/support/LinkBuilder.h"

#include <cstdint>

#include "os/types/CodePage1252.h"
#include "tests/support/LittleEndian.h"

namespace vantrell::test {

namespace {

// The count is in units of the chosen encoding: "ab" in UTF-16 is a count of 2 followed by 4
// bytes, in ANSI a count of 2 followed by 2 bytes.
void PutCounted(std::string& out, const std::string& text, bool unicode) {
    if (unicode) {
        const std::u16string wide = win::AnsiToUtf16(text);
        Put16(out, static_cast<std::uint32_t>(wide.size()));
        for (const char16_t unit : wide) Put16(out, unit);
    } else {
        Put16(out, static_cast<std::uint32_t>(text.size()));
        out += text;
    }
}

}  // namespace

std::string BuildLink(const LinkSpec& shape) {
    // Each bit is set exactly when its section is written below, so the flags and the body agree;
    // an empty string leaves its bit clear.
    std::uint32_t flags = 0;
    if (shape.withIdList) flags |= 0x1;
    if (shape.withLinkInfo) flags |= 0x2;
    if (!shape.relativePath.empty()) flags |= 0x8;
    if (!shape.workingDirectory.empty()) flags |= 0x10;
    if (!shape.arguments.empty()) flags |= 0x20;
    if (shape.unicode) flags |= 0x80;

    std::string out;
    Put32(out, 0x4C);
    out += std::string("\x01\x14\x02\x00\x00\x00\x00\x00\xC0\x00\x00\x00\x00\x00\x00\x46", 16);
    Put32(out, flags);
    Put32(out, 0x20);  // archive attribute
    out.append(24, '\0');  // times
    Put32(out, 0);         // file size
    Put32(out, 0);         // icon index
    Put32(out, 1);         // show normal
    out.append(12, '\0');  // hot key and reserved

    if (shape.withIdList) {
        // One opaque item and the terminator.
        std::string items;
        // The item's size counts its own two size bytes; the zero after it ends the list.
        Put16(items, 2 + 18);
        items += std::string("\x1F\x50\xE0\x4F\xD0\x20\xEA\x3A\x69\x10\xA2\xD8\x08\x00\x2B\x30\x30\x9D", 18);
        Put16(items, 0);
        Put16(out, static_cast<std::uint32_t>(items.size()));
        out += items;
    }
    if (shape.withLinkInfo) {
        const bool network = !shape.networkShare.empty();
        std::string location;  // VolumeID and local base path, or CommonNetworkRelativeLink
        if (network) {
            // Covers the 20 bytes of the five fields plus the share name and its null, so a
            // 5-character share name gives 26.
            Put32(location, static_cast<std::uint32_t>(0x14 + shape.networkShare.size() + 1));
            Put32(location, 0);     // flags
            Put32(location, 0x14);  // net name offset
            Put32(location, 0);     // device name offset
            Put32(location, 0);     // provider type
            location += shape.networkShare;
            location += '\0';
        } else {
            // Sixteen bytes of fields plus the empty label's null make the 0x11 bytes counted
            // here, so the local base path starts right after them, at headerSize + 0x11.
            Put32(location, 0x11);  // VolumeID size
            Put32(location, 3);     // fixed drive
            Put32(location, 0x1234ABCD);
            Put32(location, 0x10);  // label offset
            location += '\0';
            location += shape.localBasePath;
            location += '\0';
        }
        const std::uint32_t headerSize = 0x1C;
        const auto suffixOffset = static_cast<std::uint32_t>(headerSize + location.size());
        // Example: a local base path "C:\a" and no suffix give a location of 22 bytes, the suffix
        // at 28 + 22 = 50 and a total size of 51.
        const auto size = static_cast<std::uint32_t>(suffixOffset + shape.commonPathSuffix.size() + 1);
        Put32(out, size);
        Put32(out, headerSize);
        Put32(out, network ? 2 : 1);
        Put32(out, network ? 0 : headerSize);         // VolumeID
        Put32(out, network ? 0 : headerSize + 0x11);  // local base path
        Put32(out, network ? headerSize : 0);         // network link
        Put32(out, suffixOffset);
        out += location;
        out += shape.commonPathSuffix;
        out += '\0';
    }
    if (!shape.relativePath.empty()) PutCounted(out, shape.relativePath, shape.unicode);
    if (!shape.workingDirectory.empty()) PutCounted(out, shape.workingDirectory, shape.unicode);
    if (!shape.arguments.empty()) PutCounted(out, shape.arguments, shape.unicode);
    Put32(out, 0);  // no extra data
    return out;
}

}  // namespace vantrell::test

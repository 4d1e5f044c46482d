/*
 * Locates the version resource of a PE image by walking its headers, section table and three-level
 * resource directory, copies the VS_VERSIONINFO bytes out, and answers lookups in them. Every read
 * of the image goes through ImageReader, and every read of the tree is bounded by node lengths
 * parsed from it. FindVersionResource ends with CheckVersionTree, which makes the root's length
 * field equal the kept size. BuildBlock and QueryBlock rely on that, since both place the
 * Windows-1252 text mirror at Align4 of that length. ParseNode decodes one node, FindChild and
 * KeyIs walk siblings, and FillTexts fills the mirror recursively.
 */
#include "os/files/internal/VersionResource.h"

#include <cstring>
#include <vector>

#include "os/types/CodePage1252.h"
#include "os/types/Text.h"
#include "os/types/WinError.h"

namespace win::version {

namespace {

// The resource type ID of version resources. kMaxDepth bounds both the walk in FillTexts and the
// path depth in QueryBlock, so a deeply nested tree cannot make either run without end.
constexpr DWORD kRtVersion = 16;
constexpr std::size_t kMaxDepth = 8;

// Little-endian reads, the byte order of every PE and resource field; callers make sure the bytes
// lie inside their buffer first.
std::uint16_t Get16(const BYTE* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t Get32(const BYTE* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
// Rounds up to a multiple of 4, the alignment between the parts of a node: 5 gives 8, and 8 stays
// 8.
std::size_t Align4(std::size_t n) { return (n + 3) & ~static_cast<std::size_t>(3); }

bool Read16(const ImageReader& image, std::uint64_t offset, std::uint16_t& out) {
    BYTE b[2];
    if (!image.Read(offset, b, 2)) return false;
    out = Get16(b);
    return true;
}

bool Read32(const ImageReader& image, std::uint64_t offset, std::uint32_t& out) {
    BYTE b[4];
    if (!image.Read(offset, b, 4)) return false;
    out = Get32(b);
    return true;
}

struct Sections {
    std::uint64_t table = 0;
    std::uint16_t count = 0;
};

// The file offset of an RVA, when a section's raw data holds `count` bytes from there.
bool RvaToOffset(const ImageReader& image, const Sections& sections, std::uint32_t rva, std::uint32_t count,
                 std::uint64_t& offset) {
    // Each section header is 40 bytes, with VirtualAddress at 12, SizeOfRawData at 16 and
    // PointerToRawData at 20. Example: rva 0x2010 in a section at 0x2000 whose raw data starts at
    // 0x400 maps to offset 0x410, provided 0x10 + count fits in the raw size.
    for (std::uint16_t i = 0; i < sections.count; ++i) {
        BYTE header[40];
        if (!image.Read(sections.table + 40ull * i, header, sizeof header)) return false;
        const std::uint32_t virtualAddress = Get32(header + 12);
        const std::uint32_t rawSize = Get32(header + 16);
        const std::uint32_t rawPointer = Get32(header + 20);
        if (rva < virtualAddress) continue;
        const std::uint64_t delta = rva - virtualAddress;
        // delta is 64-bit, so adding count cannot wrap around and slip past the size test.
        if (delta + count > rawSize) continue;
        offset = static_cast<std::uint64_t>(rawPointer) + delta;
        return true;
    }
    return false;
}

// A resource directory's entries: returns the entry matching `id`, or the first one when `id` is
// negative. `target` is the entry's OffsetToData.
bool FindEntry(const ImageReader& image, std::uint64_t directory, long id, std::uint32_t& target) {
    BYTE header[16];
    if (!image.Read(directory, header, sizeof header)) return false;
    // The named-entry and ID-entry counts are summed, so `count` covers every 8-byte entry that
    // follows the 16-byte header.
    const std::size_t count = static_cast<std::size_t>(Get16(header + 12)) + Get16(header + 14);
    if (count == 0) return false;
    std::vector<BYTE> entries(count * 8);
    if (!image.Read(directory + 16, entries.data(), entries.size())) return false;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t name = Get32(&entries[i * 8]);
        // A set top bit marks a string name, which never matches a numeric id.
        if (id < 0 || ((name & 0x80000000u) == 0 && name == static_cast<std::uint32_t>(id))) {
            target = Get32(&entries[i * 8 + 4]);
            return true;
        }
    }
    return false;
}

// One node of the VS_VERSIONINFO tree, by offsets into the raw data.
struct Node {
    std::size_t start = 0, end = 0;
    std::size_t keyEnd = 0;  // the key's UTF-16 units run from start + 6 to here
    bool keyAscii = true;
    std::size_t valueStart = 0, valueBytes = 0;
    std::size_t childrenStart = 0;
    std::uint16_t type = 0;
    std::string key;  // left empty when parsed without it
};

// `withKey` false leaves the key as offsets only: a lookup compares it in place (KeyIs).
bool ParseNode(const BYTE* data, std::size_t limit, std::size_t start, Node& node, bool withKey = true) {
    // The node header is length, value length and type, 2 bytes each, followed by the
    // NUL-terminated UTF-16 key. The node must fit within `limit`, and a length under 6 could not
    // hold the header.
    if (start + 6 > limit) return false;
    const std::size_t length = Get16(data + start);
    if (length < 6 || start + length > limit) return false;
    node.start = start;
    node.end = start + length;
    const std::size_t valueLength = Get16(data + start + 2);
    node.type = Get16(data + start + 4);
    std::size_t pos = start + 6;
    bool ascii = true;
    // The key's NUL must lie inside the node, otherwise the node is rejected.
    for (;; pos += 2) {
        if (pos + 2 > node.end) return false;
        const char16_t unit = Get16(data + pos);
        if (unit == 0) break;
        if (unit >= 0x80) ascii = false;
    }
    node.keyEnd = pos;
    node.keyAscii = ascii;
    node.key.clear();
    if (withKey) {
        // Keys are nearly always ASCII, which Windows-1252 keeps as it is; others go through the code page.
        if (ascii) {
            for (std::size_t at = start + 6; at < pos; at += 2) node.key += static_cast<char>(data[at]);
        } else {
            std::u16string key;
            for (std::size_t at = start + 6; at < pos; at += 2) key += static_cast<char16_t>(Get16(data + at));
            node.key = Utf16ToAnsi(key);
        }
    }
    // The value starts at the next multiple of 4 after the key's NUL. For "VS_VERSION_INFO" at
    // offset 0, the key runs from 6 to 36, the NUL ends at 38, and the value begins at 40.
    node.valueStart = Align4(pos + 2);
    if (node.valueStart > node.end) node.valueStart = node.end;
    // Type 1 marks text, whose value length counts UTF-16 units, hence the doubling. Each derived
    // offset is clamped to the node's end, so a wrong length cannot point past it.
    node.valueBytes = node.type == 1 ? valueLength * 2 : valueLength;
    if (node.valueBytes > node.end - node.valueStart) node.valueBytes = node.end - node.valueStart;
    node.childrenStart = Align4(node.valueStart + node.valueBytes);
    if (node.childrenStart > node.end) node.childrenStart = node.end;
    return true;
}

// Whether a node's key is `name`, ignoring case, as EqualsNoCase on its Windows-1252 text would say.
bool KeyIs(const BYTE* data, const Node& node, std::string_view name) {
    // A non-ASCII key is decoded in full and compared as text. An ASCII key is compared byte by
    // byte in place, with no allocation.
    if (!node.keyAscii) {
        Node named = node;
        ParseNode(data, node.end, node.start, named);
        return EqualsNoCase(named.key, name);
    }
    // The key's length in UTF-16 units, without its NUL.
    const std::size_t units = (node.keyEnd - node.start - 6) / 2;
    if (units != name.size()) return false;
    for (std::size_t i = 0; i < units; ++i)
        if (ToUpperAscii(static_cast<char>(data[node.start + 6 + 2 * i])) != ToUpperAscii(name[i])) return false;
    return true;
}

bool FindChild(const BYTE* data, const Node& parent, std::string_view key, Node& child) {
    std::size_t pos = parent.childrenStart;
    // Siblings follow one another at 4-byte alignment; a sibling that does not parse ends the
    // search with false.
    while (pos + 6 <= parent.end) {
        if (!ParseNode(data, parent.end, pos, child, false)) return false;
        if (KeyIs(data, child, key)) return true;
        pos = Align4(child.end);
    }
    return false;
}

// Strings of a StringTable are texts whatever their type field says; other nodes say so by type.
bool IsText(const Node& node, std::size_t depth, bool underStringFileInfo) {
    // Depth 3 below StringFileInfo is a String node: the root is 0, StringFileInfo 1, a
    // StringTable 2.
    return (underStringFileInfo && depth == 3) || (node.type == 1 && node.valueBytes > 0);
}

std::size_t RawLength(const BYTE* block) { return Get16(block); }

// Writes each text value of the tree, converted to Windows-1252, into `mirror` at the offset it
// has in `raw`, followed by a NUL.
void FillTexts(const BYTE* raw, BYTE* mirror, const Node& node, std::size_t depth, bool underStringFileInfo) {
    if (IsText(node, depth, underStringFileInfo)) {
        std::u16string text;
        for (std::size_t pos = node.valueStart; pos + 2 <= node.end; pos += 2) {
            const char16_t unit = Get16(raw + pos);
            if (unit == 0) break;
            text += unit;
        }
        const std::string ansi = Utf16ToAnsi(text);
        std::memcpy(mirror + node.valueStart, ansi.data(), ansi.size());
        mirror[node.valueStart + ansi.size()] = 0;
        return;
    }
    if (depth >= kMaxDepth) return;
    std::size_t pos = node.childrenStart;
    Node child;
    while (pos + 6 <= node.end && ParseNode(raw, node.end, pos, child)) {
        // Whether a subtree lies under StringFileInfo is settled by the root's child and inherited
        // by everything below it.
        const bool sfi = depth == 0 ? EqualsNoCase(child.key, "StringFileInfo") : underStringFileInfo;
        FillTexts(raw, mirror, child, depth + 1, sfi);
        pos = Align4(child.end);
    }
}

}  // namespace

bool MemoryImage::Read(std::uint64_t offset, void* out, std::size_t count) const {
    // Comparing count with the bytes left after offset keeps offset + count from overflowing.
    if (offset > bytes_.size() || count > bytes_.size() - offset) return false;
    std::memcpy(out, bytes_.data() + offset, count);
    return true;
}

bool CheckVersionTree(std::string& raw) {
    const auto* data = reinterpret_cast<const BYTE*>(raw.data());
    if (raw.size() < 6) return false;
    // The root's length field may claim more than was read, so it is clipped to the data at hand.
    std::size_t length = Get16(data);
    if (length > raw.size()) length = raw.size();
    Node root;
    if (!ParseNode(data, length, 0, root) || root.key != "VS_VERSION_INFO") return false;
    // After this, raw.size() and the root's length field are equal, so BuildBlock and QueryBlock
    // find the mirror at the same offset.
    raw.resize(length);
    raw[0] = static_cast<char>(length & 0xFF);
    raw[1] = static_cast<char>(length >> 8);
    return true;
}

DWORD FindVersionResource(const ImageReader& image, std::string& raw) {
    std::uint16_t magic = 0;
    std::uint32_t peOffset = 0;
    // Checks the DOS header magic, then reads the offset of the PE signature, which is stored at
    // 0x3C.
    if (!Read16(image, 0, magic) || magic != 0x5A4D || !Read32(image, 0x3C, peOffset)) return ERROR_BAD_EXE_FORMAT;
    std::uint32_t signature = 0;
    if (!Read32(image, peOffset, signature) || signature != 0x00004550) return ERROR_BAD_EXE_FORMAT;
    BYTE coff[20];
    // The 20-byte COFF header follows the 4-byte signature, with the section count at 2 and the
    // optional header size at 16. The section table follows the optional header.
    if (!image.Read(peOffset + 4ull, coff, sizeof coff)) return ERROR_BAD_EXE_FORMAT;
    Sections sections;
    sections.count = Get16(coff + 2);
    const std::uint16_t optionalSize = Get16(coff + 16);
    const std::uint64_t optional = peOffset + 24ull;
    sections.table = optional + optionalSize;
    std::uint16_t optionalMagic = 0;
    if (!Read16(image, optional, optionalMagic)) return ERROR_BAD_EXE_FORMAT;
    std::uint64_t countField = 0, directories = 0;
    // PE32 and PE32+ optional headers put NumberOfRvaAndSizes and the data directories at
    // different offsets.
    if (optionalMagic == 0x10B) {
        countField = 92;
        directories = 96;
    } else if (optionalMagic == 0x20B) {
        countField = 108;
        directories = 112;
    } else {
        return ERROR_BAD_EXE_FORMAT;
    }
    std::uint32_t directoryCount = 0;
    if (countField + 4 > optionalSize || !Read32(image, optional + countField, directoryCount))
        return ERROR_BAD_EXE_FORMAT;
    // The resource directory is entry 2 of the data directories.
    if (directoryCount < 3 || directories + 3 * 8 > optionalSize) return ERROR_RESOURCE_TYPE_NOT_FOUND;
    std::uint32_t resourceRva = 0;
    if (!Read32(image, optional + directories + 2 * 8, resourceRva)) return ERROR_BAD_EXE_FORMAT;
    if (resourceRva == 0) return ERROR_RESOURCE_TYPE_NOT_FOUND;
    std::uint64_t base = 0;
    // Only the 16-byte directory header must lie in a section here; FindEntry reads the entries
    // through the image, which checks their bounds.
    if (!RvaToOffset(image, sections, resourceRva, 16, base)) return ERROR_RESOURCE_TYPE_NOT_FOUND;

    std::uint32_t entry = 0;
    // The tree has three levels. The type level must lead to a subdirectory for the version type,
    // and the name level takes its first entry. The language level takes its first entry too,
    // which must be a data entry rather than another directory.
    if (!FindEntry(image, base, kRtVersion, entry) || (entry & 0x80000000u) == 0) return ERROR_RESOURCE_TYPE_NOT_FOUND;
    if (!FindEntry(image, base + (entry & 0x7FFFFFFFu), -1, entry) || (entry & 0x80000000u) == 0)
        return ERROR_RESOURCE_TYPE_NOT_FOUND;
    if (!FindEntry(image, base + (entry & 0x7FFFFFFFu), -1, entry) || (entry & 0x80000000u) != 0)
        return ERROR_RESOURCE_TYPE_NOT_FOUND;
    BYTE dataEntry[16];
    if (!image.Read(base + entry, dataEntry, sizeof dataEntry)) return ERROR_RESOURCE_TYPE_NOT_FOUND;
    // The data entry holds the data's RVA, then its size. The RVA is mapped through the sections,
    // whereas the directory offsets are relative to `base`.
    const std::uint32_t dataRva = Get32(dataEntry);
    std::uint32_t dataSize = Get32(dataEntry + 4);
    if (dataSize > 0xFFFF) dataSize = 0xFFFF;  // the root's length field cannot say more
    std::uint64_t dataOffset = 0;
    if (dataSize < 6 || !RvaToOffset(image, sections, dataRva, dataSize, dataOffset))
        return ERROR_RESOURCE_TYPE_NOT_FOUND;
    raw.assign(dataSize, '\0');
    // A failed read or a failed tree check leaves `raw` empty.
    if (!image.Read(dataOffset, raw.data(), dataSize) || !CheckVersionTree(raw)) {
        raw.clear();
        return ERROR_RESOURCE_TYPE_NOT_FOUND;
    }
    return ERROR_SUCCESS;
}

// Makes room for the raw tree padded to 4, a mirror of the same size, and 4 more bytes: 100 raw
// bytes give 100 + 100 + 4 = 204.
std::size_t BlockSizeFor(std::size_t rawSize) { return Align4(rawSize) * 2 + 4; }

void BuildBlock(std::string_view raw, BYTE* block) {
    const std::size_t size = BlockSizeFor(raw.size());
    // Zeroing first leaves the non-text parts of the mirror, and any text left unfilled, as NULs.
    std::memset(block, 0, size);
    std::memcpy(block, raw.data(), raw.size());
    Node root;
    // A tree that does not parse keeps an all-zero mirror.
    if (!ParseNode(block, raw.size(), 0, root)) return;
    FillTexts(block, block + Align4(raw.size()), root, 0, false);
}

bool QueryBlock(const BYTE* block, std::string_view subBlock, const void** value, UINT* length) {
    if (block == nullptr || value == nullptr) return false;
    // The root's length field, equal to the raw size after CheckVersionTree, locates the mirror.
    const std::size_t rawLength = RawLength(block);
    Node node;
    if (!ParseNode(block, rawLength, 0, node, false)) return false;
    std::size_t depth = 0;
    bool underStringFileInfo = false;
    // Splits subBlock at backslashes and skips empty parts, so "\" stays at the root and doubled
    // backslashes count as one. The loop runs until `from` passes the end, so a last part without
    // a trailing backslash is still read.
    for (size_t from = 0; from <= subBlock.size();) {
        size_t cut = subBlock.find('\\', from);
        if (cut == std::string_view::npos) cut = subBlock.size();
        const std::string_view part = subBlock.substr(from, cut - from);
        from = cut + 1;
        if (part.empty()) continue;
        if (depth >= kMaxDepth) return false;
        Node child;
        if (!FindChild(block, node, part, child)) return false;
        // Only the first level decides whether the path is under StringFileInfo, the same rule
        // FillTexts uses.
        if (depth == 0) underStringFileInfo = KeyIs(block, child, "StringFileInfo");
        node = child;
        ++depth;
    }
    // The root itself answers only when it carries a value.
    if (depth == 0 && node.valueBytes == 0) return false;
    if (IsText(node, depth, underStringFileInfo)) {
        const auto* text = reinterpret_cast<const char*>(block + Align4(rawLength) + node.valueStart);
        *value = text;
        // The length counts the converted text and its NUL, not the raw value size; an empty value
        // gives 0.
        if (length != nullptr) *length = node.valueBytes == 0 ? 0 : static_cast<UINT>(std::strlen(text) + 1);
        return true;
    }
    *value = block + node.valueStart;
    // Non-text values point into the raw tree, with their clamped byte length.
    if (length != nullptr) *length = static_cast<UINT>(node.valueBytes);
    return true;
}

}  // namespace win::version

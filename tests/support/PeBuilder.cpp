/*
 * Builds minimal PE images in memory. BuildVersionResource lays out the version tree from a
 * PeVersion through Node, and BuildPe wraps that tree in a single .rsrc section behind DOS, file
 * and optional headers. Every multi-byte field is little-endian: it is either appended with
 * Put16/Put32 or patched in place with Set16/Set32 once its value is known.
 * BuildPeWithHalfTranslation edits BuildPe's finished output, so it depends on the byte layout
 * that Node gives the Translation node.
 */
#include "tests/support/PeBuilder.h"

#include <cstdio>
#include <stdexcept>

#include "os/types/CodePage1252.h"
#include "tests/support/LittleEndian.h"

namespace vantrell::test {

namespace {

// Writes the low 16 bits of `v` at `at` without growing `out`, so those two bytes must already
// exist.
void Set16(std::string& out, std::size_t at, std::uint32_t v) {
    out[at] = static_cast<char>(v & 0xFF);
    out[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
// The low half goes first, so Set32(out, at, 0x12345678) leaves the bytes 78 56 34 12.
void Set32(std::string& out, std::size_t at, std::uint32_t v) {
    Set16(out, at, v & 0xFFFF);
    Set16(out, at + 2, v >> 16);
}
// Padding is counted from the start of `out`. Each node is built in its own string and each child
// is padded before it is appended, so every node begins on a 4-byte boundary of its parent.
void Pad4(std::string& out) {
    while (out.size() % 4 != 0) out += '\0';
}
// Appends `ansi` as UTF-16 code units followed by a terminating zero unit, so "abc" takes 8 bytes.
void PutWide(std::string& out, const std::string& ansi) {
    for (const char16_t unit : win::AnsiToUtf16(ansi)) Put16(out, unit);
    Put16(out, 0);
}

// wLength, wValueLength, wType, key, padding, value, padding, children.
std::string Node(const std::string& key, std::uint16_t type, std::uint16_t valueLength, const std::string& value,
                 const std::vector<std::string>& children) {
    std::string out;
    // wLength starts as 0 and is patched at the end, once the node's whole size with its children
    // is known.
    Put16(out, 0);
    Put16(out, valueLength);
    Put16(out, type);
    PutWide(out, key);
    Pad4(out);
    out += value;
    for (const auto& child : children) {
        Pad4(out);
        out += child;
    }
    Set16(out, 0, static_cast<std::uint32_t>(out.size()));
    return out;
}

}  // namespace

std::string BuildVersionResource(const PeVersion& v) {
    std::string fixed;
    // The fixed block is 13 words (52 bytes), and only its version fields come from `v`.
    for (const std::uint32_t field : {0xFEEF04BDu, 0x00010000u, v.fileVersionMS, v.fileVersionLS, v.productVersionMS,
                                      v.productVersionLS, 0x3Fu, 0u, 0x40004u, 1u, 0u, 0u, 0u})
        Put32(fixed, field);

    std::vector<std::pair<std::string, std::string>> texts = {
        {"CompanyName", v.CompanyName},         {"FileDescription", v.FileDescription},
        {"FileVersion", v.FileVersion},         {"InternalName", v.InternalName},
        {"LegalCopyright", v.LegalCopyright},   {"OriginalFilename", v.OriginalFilename},
        {"ProductName", v.ProductName},         {"ProductVersion", v.ProductVersion},
    };
    // The extra pairs follow the standard names, in their given order.
    texts.insert(texts.end(), v.extraStrings.begin(), v.extraStrings.end());
    std::vector<std::string> strings;
    for (const auto& [name, text] : texts) {
        // An empty text produces no node at all.
        if (text.empty()) continue;
        std::string value;
        PutWide(value, text);
        // wValueLength counts UTF-16 units including the terminator: "1.0" takes 8 bytes, so the
        // count is 4.
        strings.push_back(Node(name, 1, static_cast<std::uint16_t>(value.size() / 2), value, {}));
    }
    char table[9];
    // The string table's key is the language, then the code page, in hex: 0x0409 and 1200 give
    // "040904B0", and the 9 bytes hold the 8 digits plus the NUL.
    std::snprintf(table, sizeof table, "%04X%04X", v.language, v.codePage);
    const std::string stringFileInfo = Node("StringFileInfo", 1, 0, "", {Node(table, 1, 0, "", strings)});
    std::string translation;
    Put16(translation, v.language);
    Put16(translation, v.codePage);
    // The Translation value is a single 4-byte entry, language then code page.
    // BuildPeWithHalfTranslation finds this node by its key.
    const std::string varFileInfo = Node("VarFileInfo", 1, 0, "", {Node("Translation", 0, 4, translation, {})});
    return Node("VS_VERSION_INFO", 0, static_cast<std::uint16_t>(fixed.size()), fixed, {stringFileInfo, varFileInfo});
}

std::string BuildPe(const PeVersion& v) {
    constexpr std::uint32_t kFileAlign = 0x200, kSectionRva = 0x1000;
    // Resource section: three directory levels (type, name, language), one data entry, the data.
    std::string rsrc;
    // When withVersion is false, the same tree is filed under type 24, so a lookup of type 16
    // finds nothing.
    const std::uint32_t type = v.withVersion ? 16 : 24;  // RT_VERSION, or only a manifest
    // Each directory is 16 header bytes plus one 8-byte entry, 0x18 bytes in all.
    auto directory = [&](std::uint32_t id, std::uint32_t target) {
        Put32(rsrc, 0);  // characteristics
        Put32(rsrc, 0);  // time stamp
        Put32(rsrc, 0);  // version
        Put16(rsrc, 0);  // named entries
        Put16(rsrc, 1);  // id entries
        Put32(rsrc, id);
        Put32(rsrc, target);
    };
    // The high bit marks a subdirectory, and the targets are section offsets: the type directory
    // sits at 0, the name directory at 0x18, the language directory at 0x30 and the data entry at
    // 0x48.
    directory(type, 0x80000000u | 0x18);
    directory(1, 0x80000000u | 0x30);
    // This entry has no high bit, so the language entry points at the data entry itself.
    directory(v.language, 0x48);
    const std::string data = BuildVersionResource(v);
    // The data entry holds an RVA, not a file offset: the tree sits at 0x58 in a section mapped at
    // 0x1000, which gives 0x1058.
    Put32(rsrc, kSectionRva + 0x58);
    Put32(rsrc, static_cast<std::uint32_t>(data.size()));
    Put32(rsrc, 0);
    Put32(rsrc, 0);
    // The 16-byte data entry at 0x48 ends at 0x58; the resize brings the data to that offset,
    // where the data entry says it starts.
    rsrc.resize(0x58, '\0');
    rsrc += data;
    // The unpadded size is what goes into the headers as the virtual size, while the raw size
    // below is the padded one.
    const auto rsrcSize = static_cast<std::uint32_t>(rsrc.size());
    while (rsrc.size() % kFileAlign != 0) rsrc += '\0';

    std::string pe(0x40, '\0');
    pe[0] = 'M';
    pe[1] = 'Z';
    // This is e_lfanew: the PE signature follows at 0x40, right after the 64-byte DOS header.
    Set32(pe, 0x3C, 0x40);
    pe += std::string("PE\0\0", 4);
    // The optional header's size, and with it the position of the data directories, depends on the
    // format.
    const std::uint16_t optionalSize = v.pe32Plus ? 240 : 224;
    Put16(pe, v.pe32Plus ? 0x8664 : 0x14C);  // machine
    Put16(pe, 1);                            // sections
    Put32(pe, 0);                            // time stamp
    Put32(pe, 0);                            // symbol table
    Put32(pe, 0);                            // symbols
    Put16(pe, optionalSize);
    Put16(pe, v.pe32Plus ? 0x0022 : 0x0102);  // executable image

    const std::size_t optional = pe.size();
    pe.resize(optional + optionalSize, '\0');
    Set16(pe, optional, v.pe32Plus ? 0x20B : 0x10B);
    if (v.pe32Plus) {
        // PE32+ keeps a 64-bit ImageBase at offset 24, and these two halves together make
        // 0x140000000.
        Set32(pe, optional + 24, 0x40000000u);
        Set32(pe, optional + 28, 0x1);  // ImageBase 0x140000000
    } else {
        Set32(pe, optional + 28, 0x400000);
    }
    Set32(pe, optional + 32, kSectionRva);  // section alignment
    Set32(pe, optional + 36, kFileAlign);   // file alignment
    Set16(pe, optional + 40, 4);            // OS version 4.0
    Set16(pe, optional + 48, 4);            // subsystem version 4.0
    // The image size rounds the section up to a multiple of 0x1000: a 0x2A0-byte section gives
    // 0x1000 + 0x1000 = 0x2000.
    Set32(pe, optional + 56, kSectionRva + ((rsrcSize + 0xFFF) & ~0xFFFu));  // size of image
    Set32(pe, optional + 60, kFileAlign);                                    // size of headers
    Set16(pe, optional + 68, 2);                                             // GUI subsystem
    const std::size_t countField = v.pe32Plus ? 108 : 92;
    Set32(pe, optional + countField, 16);
    // The data directories start right after the count field and are 8 bytes each; entry 2 is the
    // resource directory.
    const std::size_t resourceDirectory = optional + countField + 4 + 2 * 8;
    Set32(pe, resourceDirectory, kSectionRva);
    Set32(pe, resourceDirectory + 4, rsrcSize);

    std::string section(".rsrc\0\0\0", 8);
    Put32(section, rsrcSize);                                  // virtual size
    Put32(section, kSectionRva);                               // virtual address
    Put32(section, static_cast<std::uint32_t>(rsrc.size()));  // raw size
    Put32(section, kFileAlign);                                // raw pointer
    section.resize(36, '\0');
    Put32(section, 0x40000040u);  // initialised data, readable
    pe += section;
    // The headers are padded out to 0x200, the raw pointer given in the section header.
    pe.resize(kFileAlign, '\0');
    return pe + rsrc;
}

std::string BuildPeWithHalfTranslation(const PeVersion& version) {
    std::string pe = BuildPe(version);
    // This is the key "Translation" in UTF-16LE: 11 units, 22 bytes, with no terminator.
    const std::string key("T\0r\0a\0n\0s\0l\0a\0t\0i\0o\0n\0", 22);
    const std::size_t at = pe.find(key);
    // In Node's layout the key follows wLength, wValueLength and wType, so at - 4 is
    // wValueLength's low byte. It must be 4 for a table of one entry.
    if (at == std::string::npos || at < 4 || pe[at - 4] != 4) throw std::logic_error("no translation table of one entry");
    // A value length of 2 keeps the language and drops the code page, leaving half an entry.
    pe[at - 4] = 2;
    return pe;
}

}  // namespace vantrell::test

#pragma once
// Small PE images with a version resource, for planting fake executables in a test machine.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vantrell::test {

struct PeVersion {
    bool pe32Plus = false;          // PE32+ (64-bit) headers instead of PE32
    bool withVersion = true;        // false: a resource section without a version resource
    std::uint16_t language = 0x0409;
    std::uint16_t codePage = 1200;  // 0x04B0
    std::uint32_t fileVersionMS = 0x00010002, fileVersionLS = 0x00030004;
    std::uint32_t productVersionMS = 0x00010002, productVersionLS = 0x00030004;
    // Texts in Windows-1252; an empty one is left out of the resource.
    std::string CompanyName, FileDescription, FileVersion, InternalName, LegalCopyright, OriginalFilename,
        ProductName, ProductVersion;
    std::vector<std::pair<std::string, std::string>> extraStrings;  // further name/text pairs, in order
};

// A whole PE file: headers, one .rsrc section holding the version resource.
std::string BuildPe(const PeVersion& version);
// The same with its translation table cut to half an entry: its version texts cannot be read.
std::string BuildPeWithHalfTranslation(const PeVersion& version);
// The VS_VERSIONINFO tree alone, as it sits in the resource section.
std::string BuildVersionResource(const PeVersion& version);

}  // namespace vantrell::test

#pragma once
// Shortcut (.lnk) files for tests: header, optional ID list, optional LinkInfo, string data.
#include <string>

namespace vantrell::test {

struct LinkSpec {
    bool withIdList = true;      // an opaque ID list the reader must step over
    bool withLinkInfo = true;    // LinkInfo with the local base path and common path suffix
    std::string localBasePath{};   // "C:\Program Files\App\app.exe"
    std::string commonPathSuffix{};
    std::string networkShare{};  // "\\server\share": a network link instead of a local base path
    std::string relativePath{};    // string data ".\app.exe"; empty leaves it out
    std::string workingDirectory{};
    std::string arguments{};
    bool unicode = true;         // string data in UTF-16
};

std::string BuildLink(const LinkSpec& spec);

}  // namespace vantrell::test

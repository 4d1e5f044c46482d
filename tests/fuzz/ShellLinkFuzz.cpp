// Fuzz target for the shortcut (.lnk) reader.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "os/ShellLink.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    win::ShellLinkInfo info;
    win::ParseShellLink(std::string_view(reinterpret_cast<const char*>(data), size), "C:\\Documents and Settings", info);
    return 0;
}

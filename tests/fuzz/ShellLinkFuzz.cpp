// Fuzz target for the shortcut (.lnk) reader.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "os/shell/ShellLink.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    win::ShellLinkInfo info;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // The result and the filled info are dropped, so an input passes when reading it neither
    // crashes nor trips a sanitizer.
    win::ParseShellLink(bytes, "C:\\Documents and Settings", info);
    return 0;
}

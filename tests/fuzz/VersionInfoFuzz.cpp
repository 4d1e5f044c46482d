// Fuzz target for the version-resource reader: the input is taken both as a PE image and as a bare
// VS_VERSIONINFO tree, and every block that comes out is queried.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "os/files/internal/VersionResource.h"

namespace {

void QueryAll(std::string raw) {
    if (!win::version::CheckVersionTree(raw)) return;
    std::vector<win::BYTE> block(win::version::BlockSizeFor(raw.size()));
    win::version::BuildBlock(raw, block.data());
    for (const char* sub : {"\\", "\\VarFileInfo\\Translation", "\\StringFileInfo\\040904B0\\CompanyName",
                            "\\StringFileInfo\\040904E4\\OriginalFilename", "\\StringFileInfo",
                            "\\a\\b\\c\\d\\e\\f\\g\\h\\i\\j"}) {
        const void* value = nullptr;
        win::UINT length = 0;
        if (win::version::QueryBlock(block.data(), sub, &value, &length) && length > 0) {
            // Touch the last byte claimed, so a wrong length shows up under the address sanitizer.
            volatile win::BYTE last = static_cast<const win::BYTE*>(value)[length - 1];
            (void)last;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::string raw;
    if (win::version::FindVersionResource(win::version::MemoryImage(input), raw) == 0) QueryAll(raw);
    QueryAll(input);
    return 0;
}

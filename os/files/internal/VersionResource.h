#pragma once
// Finding the version resource of a PE image (PE32 or PE32+) and reading its VS_VERSIONINFO tree.
// Everything read is checked against the image's size: a truncated or hostile image gives an error
// code, never a read outside the data.
#include <cstdint>
#include <string>
#include <string_view>

#include "os/types/WinTypes.h"

namespace win::version {

// Random access to the bytes of an image.
class ImageReader {
public:
    virtual ~ImageReader() = default;
    virtual std::uint64_t Size() const = 0;
    // False when [offset, offset+count) is not wholly inside the image or cannot be read.
    virtual bool Read(std::uint64_t offset, void* out, std::size_t count) const = 0;
};

class MemoryImage : public ImageReader {
public:
    explicit MemoryImage(std::string_view bytes) : bytes_(bytes) {}
    std::uint64_t Size() const override { return bytes_.size(); }
    bool Read(std::uint64_t offset, void* out, std::size_t count) const override;

private:
    std::string_view bytes_;
};

// Copies the raw VS_VERSIONINFO of the image into `raw`. Returns ERROR_SUCCESS,
// ERROR_BAD_EXE_FORMAT (not a PE image, or its headers are cut short) or
// ERROR_RESOURCE_TYPE_NOT_FOUND (no version resource, or one that cannot be read).
DWORD FindVersionResource(const ImageReader& image, std::string& raw);

// Checks that `raw` starts a VS_VERSIONINFO tree and cuts it to the root's length (the root's
// length field is set to what is kept). False when it is no such tree.
bool CheckVersionTree(std::string& raw);

// The block that GetFileVersionInfo hands out: the raw tree, followed by a copy of its texts in
// Windows-1252 at the same offsets, so a query can point into it without writing.
std::size_t BlockSizeFor(std::size_t rawSize);
void BuildBlock(std::string_view raw, BYTE* block);

// Looks a path ("\", "\VarFileInfo\Translation", "\StringFileInfo\040904B0\CompanyName") up in a
// block made by BuildBlock. Texts come back from the Windows-1252 copy, `length` counting the NUL.
bool QueryBlock(const BYTE* block, std::string_view subBlock, const void** value, UINT* length);

}  // namespace win::version

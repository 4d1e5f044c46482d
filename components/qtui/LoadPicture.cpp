#include "components/qtui/LoadPicture.h"

#include <cstddef>

#include "os/files/MachineFiles.h"

namespace vantrell::ui {

namespace {

// The program's pictures are small; a file past this is no picture of ours and is not read.
constexpr std::size_t kMaxPictureSize = 16 << 20;

}  // namespace

QPixmap LoadPicture(const std::string& windowsPath) {
    QPixmap picture;
    // A plain file only, opened without waiting: a pipe or device in the picture's place shows none.
    const auto bytes = win::ReadMachineFile(windowsPath, kMaxPictureSize);
    if (!bytes) return picture;
    picture.loadFromData(reinterpret_cast<const uchar*>(bytes->data()), static_cast<uint>(bytes->size()));
    return picture;
}

}  // namespace vantrell::ui

#include "components/qtui/LoadPicture.h"

#include <fcntl.h>
#include <unistd.h>

#include <QByteArray>
#include <cerrno>

#include "os/road/FileDescriptor.h"
#include "os/files/MachineFiles.h"

namespace vantrell::ui {

namespace {

// The program's pictures are small; a file past this is no picture of ours and is not read.
constexpr qsizetype kMaxPictureSize = 16 << 20;

}  // namespace

QPixmap LoadPicture(const std::string& windowsPath) {
    QPixmap picture;
    // A plain file only, opened without waiting: a pipe or device in the picture's place shows none.
    const win::FileDescriptor file(win::OpenMachineFile(windowsPath, O_RDONLY));
    if (file.Get() < 0) return picture;
    QByteArray bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(file.Get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 || bytes.size() + got > kMaxPictureSize) return picture;
        if (got == 0) break;
        bytes.append(buffer, static_cast<qsizetype>(got));
    }
    picture.loadFromData(bytes);
    return picture;
}

}  // namespace vantrell::ui

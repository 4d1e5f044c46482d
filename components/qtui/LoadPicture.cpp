#include "components/qtui/LoadPicture.h"

#include "os/machine/Paths.h"

namespace vantrell::ui {

QPixmap LoadPicture(const std::string& windowsPath) {
    QPixmap picture;
    if (const auto file = win::PathForLibrary(windowsPath)) picture.load(QString::fromStdString(file->string()));
    return picture;
}

}  // namespace vantrell::ui

#pragma once
// A picture file of the machine (the splash, the window and tray icons) read into a pixmap.
#include <QPixmap>
#include <string>

namespace vantrell::ui {

// The picture at a Windows path; a null pixmap when the file is missing or no picture.
QPixmap LoadPicture(const std::string& windowsPath);

}  // namespace vantrell::ui

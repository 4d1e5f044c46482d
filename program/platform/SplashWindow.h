#pragma once
// The splash screen shown while the program starts: the picture "\splash.spl" of the program
// folder, or a drawn one when the file is missing or not a picture.
#include <QSplashScreen>
#include <string>

namespace vantrell::platform {

class SplashWindow : public QSplashScreen {
public:
    explicit SplashWindow(const std::string& programFolder);
    bool FromFile() const { return fromFile_; }

private:
    bool fromFile_ = false;
};

}  // namespace vantrell::platform

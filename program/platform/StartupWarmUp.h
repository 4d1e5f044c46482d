#pragma once
// Library set-up the start-up needs later, done meanwhile on a thread of its own: the font
// database (the splash and the movies draw text) and the definitions cipher's algorithms (the
// engine deciphers its definitions). Both libraries allow it from any thread.
#include <thread>

namespace vantrell::platform {

class StartupWarmUp {
public:
    // Needs the QApplication.
    StartupWarmUp();
    ~StartupWarmUp();
    StartupWarmUp(const StartupWarmUp&) = delete;
    StartupWarmUp& operator=(const StartupWarmUp&) = delete;

private:
    std::thread thread_;
};

}  // namespace vantrell::platform

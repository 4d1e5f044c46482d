#pragma once
// The main window as the shell drives it: its two movie players, its handle, the hidden text box
// `txtMonitor` and its visibility. The Qt window implements it; tests use recording players.
#include <functional>
#include <string>

#include "components/player/MoviePlayer.h"
#include "os/WinTypes.h"

namespace vantrell::shell {

class MainWindow {
public:
    virtual ~MainWindow() = default;

    virtual player::MoviePlayer& Flash() = 0;
    virtual player::MoviePlayer& Flash2() = 0;
    virtual win::HWND Hwnd() const = 0;
    virtual win::HWND txtMonitor() const = 0;
    // Loads "\Main.swf" and "\scan.swf"; false when one is missing (its player shows why).
    virtual bool LoadMovies() = 0;
    virtual bool IsVisible() const = 0;
    // The frame `frmScanning` that holds the scan movie over the main movie.
    virtual void SetScanFrameVisible(bool bVisible) = 0;
    virtual bool ScanFrameVisible() const = 0;
    virtual void SetVisible(bool bVisible) = 0;
    // Brings the window to the front of the desktop.
    virtual void SetForeground() = 0;
    // The system moves the window with the mouse until the button is released.
    virtual void Drag() = 0;
    // The splash picture "\splash.spl"; taking it down twice does nothing.
    virtual void ShowSplash(const std::string& sFile) = 0;
    virtual void HideSplash() = 0;
    // Called on the UI thread with every text written into `txtMonitor`.
    virtual void OnMonitorText(std::function<void(const std::string&)> handler) = 0;
};

}  // namespace vantrell::shell

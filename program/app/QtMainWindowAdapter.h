#pragma once
// The main window of the platform as the shell drives it.
#include <functional>
#include <string>

#include "program/platform/MainWindowWidget.h"
#include "program/shell/MainWindow.h"

namespace vantrell::shell {

class QtMainWindowAdapter : public MainWindow {
public:
    // How the window is first shown (the platform's launch measure), and the splash screen; an
    // empty one does nothing.
    struct Showing {
        std::function<void()> show, showSplash, hideSplash;
    };

    // Hands the movies their contract as they load.
    explicit QtMainWindowAdapter(platform::MainWindowWidget& form, Showing showing = {});

    player::MoviePlayer& Flash() override { return *form_.Flash(); }
    player::MoviePlayer& Flash2() override { return *form_.Flash2(); }
    win::HWND Hwnd() const override { return form_.Hwnd(); }
    win::HWND txtMonitor() const override { return form_.txtMonitor(); }
    bool LoadMovies() override { return form_.LoadMovies(); }
    bool IsVisible() const override { return form_.isVisible(); }
    void SetScanFrameVisible(bool bVisible) override {
        // A scan started soon after the program did would otherwise show the frame before its
        // deferred movie has loaded: an empty area for the whole of a short scan.
        if (bVisible) form_.LoadScanMovie();
        form_.frmScanning()->setVisible(bVisible);
    }
    bool ScanFrameVisible() const override { return form_.frmScanning()->isVisible(); }
    void SetVisible(bool bVisible) override;
    void SetForeground() override;
    void Drag() override;
    void ShowSplash(const std::string&) override {
        if (showing_.showSplash) showing_.showSplash();
    }
    void HideSplash() override {
        if (showing_.hideSplash) showing_.hideSplash();
    }
    void OnMonitorText(std::function<void(const std::string&)> handler) override;

private:
    platform::MainWindowWidget& form_;
    Showing showing_;
    bool shownOnce_ = false;
};

}  // namespace vantrell::shell

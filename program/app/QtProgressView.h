#pragma once
// `frmProgress` as the application of actions drives it, over the main window.
#include <string>

#include "os/types/WinTypes.h"
#include "program/platform/frmProgress.h"
#include "program/scan/ScanFront.h"

namespace vantrell::shell {

class QtProgressView : public scan::ProgressView {
public:
    explicit QtProgressView(win::HWND owner) : owner_(owner) {}
    void Show() override;
    void Hide() override;
    void SetTitle(const std::string& s) override;
    void SetContent(const std::string& s) override;
    void SetValue(int v) override;

private:
    win::HWND owner_;
    platform::frmProgress window_;
};

}  // namespace vantrell::shell

#pragma once
// A Windows tooltip control (optionally a balloon) attached to a window: the tip shows when the
// mouse rests on that window. No tooltip window exists until Create; Create again replaces it,
// Destroy (or the end of the object) removes it.
#include <string>

#include "os/windows/CommCtrl.h"

namespace vantrell::platform {

class CTooltip {
public:
    CTooltip();
    ~CTooltip();
    CTooltip(const CTooltip&) = delete;
    CTooltip& operator=(const CTooltip&) = delete;

    // 1 is a balloon. Takes effect at the next Create.
    void SetStyle(long vData) { style_ = vData; }
    long Style() const { return style_; }
    // The tip centred under the window. Takes effect at the next Create.
    void SetCentered(bool vData) { centered_ = vData; }
    bool Centered() const { return centered_; }
    // False, with no tooltip window left, when `ParentHwnd` is no window the control can watch
    // (none, gone, or one of another thread).
    bool Create(win::HWND ParentHwnd);
    // The title's icon (TTI_*).
    void SetIcon(long vData);
    long Icon() const { return icon_; }
    // Colours as Windows numbers them; 0 at Create leaves the control's own.
    void SetForeColor(long vData);
    long ForeColor() const { return foreColor_; }
    void SetTitle(const std::string& vData);
    const std::string& Title() const { return title_; }
    void SetBackColor(long vData);
    long BackColor() const { return backColor_; }
    void SetTipText(const std::string& vData);
    const std::string& TipText() const { return tipText_; }
    void Destroy();
    // Milliseconds the tip stays up and the mouse must rest before it shows. They take effect at
    // the next Create; the control takes at most 32767.
    long VisibleTime() const { return visibleTime_; }
    void SetVisibleTime(long lData) { visibleTime_ = lData; }
    long DelayTime() const { return delayTime_; }
    void SetDelayTime(long lData) { delayTime_ = lData; }

private:
    void SendTitle();

    win::HWND hwnd_ = 0;
    win::HWND parentHwnd_ = 0;
    win::TOOLINFO ti_;
    long style_ = 0;
    bool centered_ = false;
    long icon_ = 0;
    long foreColor_ = 0;
    long backColor_ = 0;
    std::string title_;
    std::string tipText_;
    long visibleTime_ = 5000;
    long delayTime_ = 500;
};

}  // namespace vantrell::platform

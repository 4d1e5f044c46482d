/*
 * Wraps a Windows tooltip control that uses one parent window as its only tool. The setters for
 * icon, title, colours and text store their value and also send it to the live control when one
 * exists. Style, centring and both delays are read only by Create, which builds the window from
 * all the stored values, so those four change nothing until Create runs again. ti_ describes the
 * tool: the parent window itself, subclassed so that the control sees its mouse messages.
 */
#include "program/platform/CTooltip.h"

#include <algorithm>

namespace vantrell::platform {

namespace {

// The control reads a time as a signed 16-bit number, and a negative one as "the default":
// longer times are cut to the longest it takes instead of turning into the default.
win::LPARAM DelayParam(long milliseconds) {
    // For example, 60000 becomes 32767 rather than turning negative, and -5 becomes 0.
    return static_cast<win::LPARAM>(std::clamp<long>(milliseconds, 0, 32767));
}

}  // namespace

CTooltip::CTooltip() {
    win::InitCommonControls();
    ti_.cbSize = win::TTTOOLINFOA_V2_SIZE;
}

CTooltip::~CTooltip() { Destroy(); }

bool CTooltip::Create(win::HWND ParentHwnd) {
    // Any earlier control is removed first, so calling Create twice leaves only one.
    Destroy();
    parentHwnd_ = ParentHwnd;
    win::DWORD style = win::WS_POPUP | win::TTS_ALWAYSTIP | win::TTS_NOPREFIX;
    if (style_ == 1) style |= win::TTS_BALLOON;
    hwnd_ = win::CreateWindowEx(0, win::TOOLTIPS_CLASS, nullptr, style, win::CW_USEDEFAULT, win::CW_USEDEFAULT,
                                win::CW_USEDEFAULT, win::CW_USEDEFAULT, 0, nullptr, nullptr, nullptr);
    if (hwnd_ == 0) return false;
    ti_.uFlags = win::TTF_IDISHWND | win::TTF_SUBCLASS;
    if (centered_) ti_.uFlags |= win::TTF_CENTERTIP;
    ti_.hwnd = ParentHwnd;
    // With TTF_IDISHWND, uId holds a window handle, which makes the whole parent window the tool.
    ti_.uId = ParentHwnd;
    ti_.hinst = nullptr;
    ti_.lpszText = tipText_.data();
    // A tooltip without its tool would never show: it is not kept.
    if (win::SendMessage(hwnd_, win::TTM_ADDTOOLA, 0, reinterpret_cast<win::LPARAM>(&ti_)) == win::FALSE) {
        Destroy();
        return false;
    }
    // The title message also carries the icon, so an icon with an empty title still needs it.
    if (!title_.empty() || icon_ != 0) SendTitle();
    if (foreColor_ != 0) win::SendMessage(hwnd_, win::TTM_SETTIPTEXTCOLOR, static_cast<win::WPARAM>(foreColor_), 0);
    if (backColor_ != 0) win::SendMessage(hwnd_, win::TTM_SETTIPBKCOLOR, static_cast<win::WPARAM>(backColor_), 0);
    win::SendMessage(hwnd_, win::TTM_SETDELAYTIME, win::TTDT_AUTOPOP, DelayParam(visibleTime_));
    win::SendMessage(hwnd_, win::TTM_SETDELAYTIME, win::TTDT_INITIAL, DelayParam(delayTime_));
    return true;
}

void CTooltip::SendTitle() {
    win::SendMessage(hwnd_, win::TTM_SETTITLEA, static_cast<win::WPARAM>(icon_),
                     reinterpret_cast<win::LPARAM>(title_.c_str()));
}

void CTooltip::SetIcon(long vData) {
    icon_ = vData;
    if (hwnd_ != 0) SendTitle();
}

void CTooltip::SetTitle(const std::string& vData) {
    title_ = vData;
    if (hwnd_ != 0) SendTitle();
}

void CTooltip::SetForeColor(long vData) {
    foreColor_ = vData;
    if (hwnd_ != 0) win::SendMessage(hwnd_, win::TTM_SETTIPTEXTCOLOR, static_cast<win::WPARAM>(foreColor_), 0);
}

void CTooltip::SetBackColor(long vData) {
    backColor_ = vData;
    if (hwnd_ != 0) win::SendMessage(hwnd_, win::TTM_SETTIPBKCOLOR, static_cast<win::WPARAM>(backColor_), 0);
}

void CTooltip::SetTipText(const std::string& vData) {
    tipText_ = vData;
    // lpszText is pointed at the buffer again after each assignment, because assigning can move
    // the string's buffer.
    ti_.lpszText = tipText_.data();
    if (hwnd_ != 0) win::SendMessage(hwnd_, win::TTM_UPDATETIPTEXTA, 0, reinterpret_cast<win::LPARAM>(&ti_));
}

void CTooltip::Destroy() {
    if (hwnd_ != 0) win::DestroyWindow(hwnd_);
    hwnd_ = 0;
}

}  // namespace vantrell::platform

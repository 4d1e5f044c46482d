#pragma once
// The common controls the program uses: the tooltip control (window class "tooltips_class32"),
// its messages and records, as Windows numbers them. The class exists once the common controls
// are initialised.
//
// A tooltip window keeps its tools, texts, colours and times. It watches the windows of the tools
// it subclasses: when the mouse rests on one for the initial time the tip is shown below the
// cursor (or centred under the tool), and it goes again after the auto-pop time, when the mouse
// leaves the tool or a button is pressed on it. How a shown tip is drawn is up to the process's
// tooltip view: by default there is none, and the control keeps its state, its visibility and its
// times all the same, so it works without a screen. The program puts in a Qt view.
#include <cstddef>
#include <memory>
#include <string>

#include "os/windows/Windows.h"

namespace win {

using COLORREF = DWORD;
constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
    return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
}
constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c & 0xFF); }
constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xFF); }

struct INITCOMMONCONTROLSEX {
    DWORD dwSize = sizeof(INITCOMMONCONTROLSEX);
    DWORD dwICC = 0;
};
constexpr DWORD ICC_BAR_CLASSES = 0x0004;
constexpr DWORD ICC_TAB_CLASSES = 0x0008;
constexpr DWORD ICC_WIN95_CLASSES = 0x00FF;

// Registers the tooltip class when `dwICC` asks for a group that holds it (bar or tab classes);
// FALSE for a missing record or a wrong size.
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init);
void InitCommonControls();

inline constexpr const char* TOOLTIPS_CLASS = "tooltips_class32";

constexpr DWORD TTS_ALWAYSTIP = 0x01;
constexpr DWORD TTS_NOPREFIX = 0x02;
constexpr DWORD TTS_BALLOON = 0x40;

constexpr UINT TTF_IDISHWND = 0x0001;
constexpr UINT TTF_CENTERTIP = 0x0002;
constexpr UINT TTF_SUBCLASS = 0x0010;

constexpr WPARAM TTDT_AUTOMATIC = 0;
constexpr WPARAM TTDT_RESHOW = 1;
constexpr WPARAM TTDT_AUTOPOP = 2;
constexpr WPARAM TTDT_INITIAL = 3;

constexpr int TTI_NONE = 0;
constexpr int TTI_INFO = 1;
constexpr int TTI_WARNING = 2;
constexpr int TTI_ERROR = 3;

// lParam: the time in its low word, as a signed 16-bit number; a negative time restores the
// default. Times above 32767 ms therefore cannot be given.
constexpr UINT TTM_SETDELAYTIME = WM_USER + 3;
// lParam: TOOLINFO. TRUE when the tool was added.
constexpr UINT TTM_ADDTOOLA = WM_USER + 4;
constexpr UINT TTM_DELTOOLA = WM_USER + 5;
// lParam: TOOLINFO naming the tool (hwnd, uId) and its new text.
constexpr UINT TTM_UPDATETIPTEXTA = WM_USER + 12;
constexpr UINT TTM_GETTOOLCOUNT = WM_USER + 13;
// wParam: the colour.
constexpr UINT TTM_SETTIPBKCOLOR = WM_USER + 19;
constexpr UINT TTM_SETTIPTEXTCOLOR = WM_USER + 20;
// wParam: TTDT_INITIAL, TTDT_AUTOPOP or TTDT_RESHOW; the time in milliseconds.
constexpr UINT TTM_GETDELAYTIME = WM_USER + 21;
// wParam: the icon (TTI_*), lParam: the title. FALSE without a title text.
constexpr UINT TTM_SETTITLEA = WM_USER + 32;

struct TOOLINFO {
    UINT cbSize = sizeof(TOOLINFO);
    UINT uFlags = 0;
    HWND hwnd = 0;
    UINT_PTR uId = 0;
    RECT rect;
    HINSTANCE hinst = nullptr;
    LPSTR lpszText = nullptr;
    LPARAM lParam = 0;
    void* lpReserved = nullptr;
};
// The record sizes the control takes: without the application value, without the reserved
// pointer, and whole.
constexpr UINT TTTOOLINFOA_V1_SIZE = offsetof(TOOLINFO, lParam);
constexpr UINT TTTOOLINFOA_V2_SIZE = offsetof(TOOLINFO, lpReserved);
constexpr UINT TTTOOLINFOA_V3_SIZE = sizeof(TOOLINFO);

// What a shown tip holds, for the view that draws it.
struct ToolTipLook {
    std::string text;
    std::string title;
    int icon = TTI_NONE;
    COLORREF textColor = 0;
    COLORREF backColor = 0;
    bool balloon = false;
    // The point the tip hangs from, in screen pixels: below the cursor, or the middle of the
    // tool's bottom edge for a centred tip. A balloon's stem points at it.
    POINT anchor;
};

class ToolTipView {
public:
    virtual ~ToolTipView() = default;
    // The size in pixels the tip needs to show `look`.
    virtual SIZE Measure(const ToolTipLook& look) = 0;
    // Shows the tip, or draws it again, at `rect` (screen pixels, already inside the screen).
    virtual void Show(HWND tip, const ToolTipLook& look, const RECT& rect) = 0;
    virtual void Hide(HWND tip) = 0;
};

// Replaces the process's tooltip view (nullptr: none); returns the one in place before. The view
// is called on the thread of the tooltip window.
std::shared_ptr<ToolTipView> SetToolTipView(std::shared_ptr<ToolTipView> view);

}  // namespace win

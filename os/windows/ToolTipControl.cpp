// The tooltip control: class "tooltips_class32", its tools, the subclassing of the tool windows
// and the two timers that show the tip and take it away again.
#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "os/types/WinError.h"
#include "os/windows/CommCtrl.h"
#include "os/windows/WindowServer.h"
#include "os/windows/internal/WindowTable.h"

namespace win {

namespace {

// What a new control starts with, as a standard desktop gives it.
constexpr COLORREF kInfoText = RGB(0, 0, 0);
constexpr COLORREF kInfoBack = RGB(0xFF, 0xFF, 0xE1);
// Delays in milliseconds, as TTM_SETDELAYTIME writes them and TTM_GETDELAYTIME reads them; each
// new control starts with these.
constexpr int kDefaultInitial = 500;
constexpr int kDefaultAutoPop = 5000;
constexpr int kDefaultReshow = 100;
// A tip hangs this far below the cursor's hot spot, clear of the arrow; a balloon's stem sits
// this far in from its left edge.
constexpr LONG kCursorHeight = 20;
constexpr LONG kStemInset = 16;
// Timer ids live on the tip window itself, and WM_TIMER in ToolTipWndProc tells them apart by
// wParam.
constexpr UINT_PTR kInitialTimer = 1;
constexpr UINT_PTR kAutoPopTimer = 2;

// A tool is identified by its (hwnd, id) pair: AddTool keeps that pair unique, and DeleteTool and
// TTM_UPDATETIPTEXTA look tools up by it.
struct Tool {
    UINT flags = 0;
    HWND hwnd = 0;
    UINT_PTR id = 0;
    std::string text;
    // The window the tool stands for: with TTF_IDISHWND its id is that window.
    HWND Window() const { return (flags & TTF_IDISHWND) != 0 ? static_cast<HWND>(id) : hwnd; }
};

// Idle until the mouse comes onto a tool; Waiting for the initial time; Shown; Popped once the
// tip went by itself or by a click, until the mouse leaves that tool.
enum class Phase { Idle, Waiting, Shown, Popped };

// State of one tooltip window, kept in gTips under its handle. activeWindow is the tool window the
// mouse is on, or 0. anchor is the screen point fixed when the tip came up, so redraws after a
// change keep the tip in place.
struct ToolTip {
    std::vector<Tool> tools;
    std::string title;
    int icon = TTI_NONE;
    COLORREF textColor = kInfoText;
    COLORREF backColor = kInfoBack;
    int initial = kDefaultInitial;
    int autoPop = kDefaultAutoPop;
    int reshow = kDefaultReshow;
    Phase phase = Phase::Idle;
    HWND activeWindow = 0;
    POINT anchor;
};

// A tool window's procedure as it was before the first tooltip watched it.
struct Subclass {
    // The procedure SetWindowLong returned when ToolWindowProc was put in, which all messages are
    // passed on to; tips lists each watching tooltip once.
    WNDPROC previous = nullptr;
    std::vector<HWND> tips;
};

// gTipsMutex guards gTips, gSubclassed and gView. It is not recursive, so every function drops it
// before calls such as SetWindowPos, SetTimer, KillTimer or the view's methods, which could lead
// back into these procedures.
std::mutex gTipsMutex;
std::unordered_map<HWND, ToolTip> gTips;
std::unordered_map<HWND, Subclass> gSubclassed;
std::shared_ptr<ToolTipView> gView;

// Returns a copy of the pointer, so the view stays alive while it is used outside the lock, even
// if SetToolTipView replaces it meanwhile.
std::shared_ptr<ToolTipView> CurrentView() {
    std::lock_guard lock(gTipsMutex);
    return gView;
}

// When several tools share a window, the earliest one added wins. Callers hold the lock and must
// not keep the pointer past it, since tools can be erased.
const Tool* ActiveTool(const ToolTip& tip) {
    for (const Tool& tool : tip.tools)
        if (tool.Window() == tip.activeWindow) return &tool;
    return nullptr;
}

bool HasToolWindow(const ToolTip& tip, HWND window) {
    return std::any_of(tip.tools.begin(), tip.tools.end(), [&](const Tool& t) { return t.Window() == window; });
}

std::string TextOf(const TOOLINFO& info) {
    const auto value = reinterpret_cast<std::uintptr_t>(info.lpszText);
    // Resource numbers and the text call-back are not offered: such a tool has no text.
    if (value < 0x10000 || value == static_cast<std::uintptr_t>(-1)) return {};
    // The string is copied, so the caller's buffer need not outlive the message.
    return info.lpszText;
}

// Without a view nothing is drawn; a fixed-pitch guess still gives the tip a sensible place.
SIZE EstimateSize(const ToolTipLook& look) {
    std::size_t longest = 0, lines = 1, run = 0;
    for (char c : look.text) {
        if (c == '\n') {
            ++lines;
            run = 0;
        } else {
            longest = std::max(longest, ++run);
        }
    }
    const bool heading = !look.title.empty() || look.icon != TTI_NONE;
    // The title line counts as well, with three characters more room when there is an icon.
    longest = std::max(longest, look.title.size() + (look.icon != TTI_NONE ? 3 : 0));
    SIZE size;
    // Six pixels per character and fourteen per line, plus an 8-pixel margin: "ab\ncde" without a
    // heading gives 26 by 36, and a balloon adds 8 and 12.
    size.cx = static_cast<LONG>(8 + 6 * longest);
    size.cy = static_cast<LONG>(8 + 14 * (lines + (heading ? 1 : 0)));
    if (look.balloon) {
        size.cx += 8;
        size.cy += 12;
    }
    return size;
}

RECT Place(const ToolTipLook& look, SIZE size, bool centred) {
    // A centred tip puts its middle on the anchor. Otherwise its left edge sits at the anchor, or
    // kStemInset left of it for a balloon. The result is then clamped onto the screen: at anchor x
    // 1900 on a 1920-wide screen, a 100-wide tip moves to left 1820. A tip wider than the screen
    // starts at 0, because the max is taken last.
    LONG left = centred ? look.anchor.x - size.cx / 2 : look.anchor.x - (look.balloon ? kStemInset : 0);
    LONG top = look.anchor.y;
    const LONG screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const LONG screenHeight = GetSystemMetrics(SM_CYSCREEN);
    left = std::max<LONG>(0, std::min(left, screenWidth - size.cx));
    top = std::max<LONG>(0, std::min(top, screenHeight - size.cy));
    return RECT{left, top, left + size.cx, top + size.cy};
}

void HideTip(HWND tip) {
    // No phase changes here; callers set it themselves before hiding.
    ShowWindow(tip, SW_HIDE);
    if (auto view = CurrentView()) view->Hide(tip);
}

// Shows the tip of the active tool at the anchor taken when it came up; also draws a shown tip
// again after a change.
void ShowTip(HWND tip) {
    ToolTipLook look;
    bool centred = false;
    {
        // Everything needed is copied under the lock, and measuring and placing happen after it is
        // released.
        std::lock_guard lock(gTipsMutex);
        const auto it = gTips.find(tip);
        // Only a Shown tip is drawn, so a change while Waiting or Popped has no visible effect.
        if (it == gTips.end() || it->second.phase != Phase::Shown) return;
        const Tool* tool = ActiveTool(it->second);
        if (tool == nullptr) return;
        look.text = tool->text;
        centred = (tool->flags & TTF_CENTERTIP) != 0;
        look.title = it->second.title;
        look.icon = it->second.icon;
        look.textColor = it->second.textColor;
        look.backColor = it->second.backColor;
        look.anchor = it->second.anchor;
    }
    // The balloon style is read again on every draw, so a style change shows on the next one.
    look.balloon = (static_cast<DWORD>(GetWindowLong(tip, GWL_STYLE)) & TTS_BALLOON) != 0;
    auto view = CurrentView();
    // The view measures when there is one; otherwise the estimate sizes the window.
    const RECT r = Place(look, view ? view->Measure(look) : EstimateSize(look), centred);
    // SWP_NOACTIVATE leaves activation with the tool's window while the tip goes topmost and
    // appears.
    SetWindowPos(tip, HWND_TOPMOST, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    if (view) view->Show(tip, look, r);
}

// Runs when the initial timer fires. It reads state under the lock, then drops the lock to ask for
// the tool rectangle or the cursor.
void ShowWhenRested(HWND tip) {
    HWND window = 0;
    bool centred = false;
    int autoPop = 0;
    {
        std::lock_guard lock(gTipsMutex);
        const auto it = gTips.find(tip);
        if (it == gTips.end() || it->second.phase != Phase::Waiting) return;
        const Tool* tool = ActiveTool(it->second);
        if (tool == nullptr) return;
        // A tool without text has no tip to show.
        if (tool->text.empty()) {
            it->second.phase = Phase::Popped;
            return;
        }
        window = it->second.activeWindow;
        centred = (tool->flags & TTF_CENTERTIP) != 0;
        autoPop = it->second.autoPop;
    }
    POINT anchor;
    RECT toolRect;
    // A centred tip is anchored at the middle of the tool window's bottom edge. If that rectangle
    // cannot be had, or the tip is not centred, the anchor is kCursorHeight below the cursor.
    if (centred && GetWindowRect(window, &toolRect)) {
        anchor = POINT{(toolRect.left + toolRect.right) / 2, toolRect.bottom};
    } else {
        GetCursorPos(&anchor);
        anchor.y += kCursorHeight;
    }
    {
        std::lock_guard lock(gTipsMutex);
        const auto it = gTips.find(tip);
        // A relayed message may have changed the phase or the tool while the lock was free, so the
        // tip shows only if it is still Waiting on the same window.
        if (it == gTips.end() || it->second.phase != Phase::Waiting || it->second.activeWindow != window) return;
        it->second.phase = Phase::Shown;
        it->second.anchor = anchor;
    }
    ShowTip(tip);
    // The auto-pop time is counted from the moment of showing, not from when the mouse came to
    // rest.
    SetTimer(tip, kAutoPopTimer, static_cast<UINT>(autoPop), nullptr);
}

// Moving to Popped keeps a further move on the same tool from bringing the tip back until the
// mouse leaves.
void AutoPop(HWND tip) {
    {
        std::lock_guard lock(gTipsMutex);
        const auto it = gTips.find(tip);
        if (it == gTips.end() || it->second.phase != Phase::Shown) return;
        it->second.phase = Phase::Popped;
    }
    HideTip(tip);
}

// A mouse message that reached one of the tip's tool windows.
void Relay(HWND tip, HWND window, UINT msg) {
    // The decision is made under the lock and acted on after it. Once the checks pass, both timers
    // are killed, a shown tip is hidden, and a move starts a new initial wait.
    bool hide = false, wait = false;
    int initial = 0;
    {
        std::lock_guard lock(gTipsMutex);
        const auto it = gTips.find(tip);
        if (it == gTips.end() || !HasToolWindow(it->second, window)) return;
        ToolTip& t = it->second;
        const bool same = t.activeWindow == window;
        if (msg == WM_MOUSEMOVE) {
            // The mouse must rest: each move while waiting starts the wait again.
            if (same && (t.phase == Phase::Shown || t.phase == Phase::Popped)) return;
            // Moving from tool A, whose tip shows, onto tool B hides the tip and starts Waiting on
            // B.
            hide = t.phase == Phase::Shown;
            wait = true;
            initial = t.initial;
            t.phase = Phase::Waiting;
            t.activeWindow = window;
        } else {
            // A click or a leave on any window but the active one is ignored.
            if (!same) return;
            hide = t.phase == Phase::Shown;
            // A click keeps the tip away until the mouse has left the tool.
            t.phase = msg == WM_MOUSELEAVE ? Phase::Idle : Phase::Popped;
            // After a click the active window stays set, so the next move on it returns early at
            // the Popped check.
            if (msg == WM_MOUSELEAVE) t.activeWindow = 0;
        }
    }
    KillTimer(tip, kInitialTimer);
    KillTimer(tip, kAutoPopTimer);
    if (hide) HideTip(tip);
    if (wait) SetTimer(tip, kInitialTimer, static_cast<UINT>(initial), nullptr);
}

// Button-ups and double-clicks pass through without touching the phase.
bool IsRelayed(UINT msg) {
    return msg == WM_MOUSEMOVE || msg == WM_MOUSELEAVE || msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN ||
           msg == WM_MBUTTONDOWN;
}

LRESULT ToolWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// ToolWindowProc is installed only the first time any tooltip watches the window. A zero return
// from SetWindowLong counts as failure, so no entry is made and AddTool refuses the tool.
bool StartWatching(HWND window, HWND tip) {
    std::lock_guard lock(gTipsMutex);
    auto it = gSubclassed.find(window);
    if (it == gSubclassed.end()) {
        const LONG_PTR previous = SetWindowLong(window, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&ToolWindowProc));
        if (previous == 0) return false;
        it = gSubclassed.emplace(window, Subclass{reinterpret_cast<WNDPROC>(previous), {}}).first;
    }
    if (std::find(it->second.tips.begin(), it->second.tips.end(), tip) == it->second.tips.end())
        it->second.tips.push_back(tip);
    return true;
}

// Removes one watcher; the window procedure is touched only when the last watcher goes.
void StopWatching(HWND window, HWND tip) {
    std::lock_guard lock(gTipsMutex);
    const auto it = gSubclassed.find(window);
    if (it == gSubclassed.end()) return;
    std::erase(it->second.tips, tip);
    if (!it->second.tips.empty()) return;
    // Someone who replaced the procedure after us still calls ours, which then only passes
    // messages on; otherwise the window gets its own procedure back.
    if (GetWindowLong(window, GWL_WNDPROC) == reinterpret_cast<LONG_PTR>(&ToolWindowProc)) {
        SetWindowLong(window, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(it->second.previous));
        gSubclassed.erase(it);
    } else if (!IsLocalWindow(window)) {
        gSubclassed.erase(it);
    }
}

// The tools of a window that is going away.
void DropToolWindow(HWND tip, HWND window) {
    // Removes every tool of that window, whatever its id, and resets the phase if the mouse was on
    // it.
    bool hide = false;
    {
        std::lock_guard lock(gTipsMutex);
        const auto it = gTips.find(tip);
        if (it == gTips.end()) return;
        std::erase_if(it->second.tools, [&](const Tool& t) { return t.Window() == window; });
        if (it->second.activeWindow == window) {
            hide = it->second.phase == Phase::Shown;
            it->second.phase = Phase::Idle;
            it->second.activeWindow = 0;
        }
    }
    KillTimer(tip, kInitialTimer);
    KillTimer(tip, kAutoPopTimer);
    if (hide) HideTip(tip);
}

// The watcher list is copied under the lock, so Relay and DropToolWindow, which lock again, run
// without it. At WM_NCDESTROY the entry is erased first, each tooltip then drops the window's
// tools, and the message still reaches the saved procedure. A window with no entry falls back to
// DefWindowProc.
LRESULT ToolWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    WNDPROC previous = nullptr;
    std::vector<HWND> tips;
    {
        std::lock_guard lock(gTipsMutex);
        const auto it = gSubclassed.find(hwnd);
        if (it != gSubclassed.end()) {
            previous = it->second.previous;
            tips = it->second.tips;
            if (msg == WM_NCDESTROY) gSubclassed.erase(it);
        }
    }
    if (IsRelayed(msg))
        for (HWND tip : tips) Relay(tip, hwnd, msg);
    if (msg == WM_NCDESTROY)
        for (HWND tip : tips) DropToolWindow(tip, hwnd);
    return previous != nullptr ? CallWindowProc(previous, hwnd, msg, wParam, lParam)
                               : DefWindowProc(hwnd, msg, wParam, lParam);
}

BOOL AddTool(HWND tip, const TOOLINFO* info) {
    // Only TOOLINFO sizes from the first to the third version are accepted.
    if (info == nullptr || info->cbSize < TTTOOLINFOA_V1_SIZE || info->cbSize > TTTOOLINFOA_V3_SIZE) return FALSE;
    Tool tool{info->uFlags, info->hwnd, info->uId, TextOf(*info)};
    const HWND window = tool.Window();
    // The control watches a tool on its own thread, so the tool is a living window of it.
    const DWORD thread = GetWindowThreadProcessId(tip, nullptr);
    if (window == 0 || !IsLocalWindow(window) || GetWindowThreadProcessId(window, nullptr) != thread) return FALSE;
    {
        std::lock_guard lock(gTipsMutex);
        const auto it = gTips.find(tip);
        if (it == gTips.end()) return FALSE;
        // A second tool with the same (hwnd, id) pair is refused.
        for (const Tool& t : it->second.tools)
            if (t.hwnd == tool.hwnd && t.id == tool.id) return FALSE;
    }
    // StartWatching takes the lock itself, so it runs between the two locked sections, and the
    // tool is stored only if it succeeded.
    if ((tool.flags & TTF_SUBCLASS) != 0 && !StartWatching(window, tip)) return FALSE;
    std::lock_guard lock(gTipsMutex);
    gTips[tip].tools.push_back(std::move(tool));
    return TRUE;
}

// Erases the tool found by (hwnd, id). Stopping the watch and resetting the phase happen only when
// no other tool of this tip uses the same window; with two ids on one window, the window stays
// subclassed after the first is deleted.
void DeleteTool(HWND tip, const TOOLINFO* info) {
    if (info == nullptr || info->cbSize < TTTOOLINFOA_V1_SIZE) return;
    HWND window = 0;
    bool watched = false, stillUsed = false;
    {
        std::lock_guard lock(gTipsMutex);
        const auto it = gTips.find(tip);
        if (it == gTips.end()) return;
        auto& tools = it->second.tools;
        const auto pos = std::find_if(tools.begin(), tools.end(),
                                      [&](const Tool& t) { return t.hwnd == info->hwnd && t.id == info->uId; });
        if (pos == tools.end()) return;
        window = pos->Window();
        watched = (pos->flags & TTF_SUBCLASS) != 0;
        tools.erase(pos);
        stillUsed = HasToolWindow(it->second, window);
    }
    if (watched && !stillUsed) StopWatching(window, tip);
    if (!stillUsed) DropToolWindow(tip, window);
}

// Runs `change` on the tip's state and draws a shown tip again.
template <typename Fn>
LRESULT Change(HWND tip, LRESULT result, Fn&& change) {
    {
        std::lock_guard lock(gTipsMutex);
        const auto it = gTips.find(tip);
        // An unknown tip yields 0, whatever result was asked for.
        if (it == gTips.end()) return 0;
        change(it->second);
    }
    ShowTip(tip);
    return result;
}

int DelayOf(LPARAM lParam, int fallback) {
    // The low word is read as signed, so anything from 0x8000 up is negative and restores the
    // default: 0xFFFF gives the fallback, while 0x01F4 gives 500.
    const int time = static_cast<SHORT>(LOWORD(static_cast<std::uintptr_t>(lParam)));
    return time < 0 ? fallback : time;
}

LRESULT ToolTipWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_CREATE: {
            std::lock_guard lock(gTipsMutex);
            // Any earlier state under this handle is replaced by defaults.
            gTips[hwnd] = ToolTip{};
            return 0;
        }
        case WM_DESTROY: {
            std::vector<HWND> windows;
            {
                std::lock_guard lock(gTipsMutex);
                const auto it = gTips.find(hwnd);
                if (it == gTips.end()) return 0;
                for (const Tool& t : it->second.tools)
                    if ((t.flags & TTF_SUBCLASS) != 0) windows.push_back(t.Window());
                // The entry is erased before StopWatching runs, so a relayed message in between
                // finds no tip and Relay returns.
                gTips.erase(it);
            }
            for (HWND window : windows) StopWatching(window, hwnd);
            if (auto view = CurrentView()) view->Hide(hwnd);
            return 0;
        }
        case WM_TIMER:
            // Both timers are one-shot: each is killed on its first tick, before its handler runs.
            KillTimer(hwnd, wParam);
            if (wParam == kInitialTimer) ShowWhenRested(hwnd);
            if (wParam == kAutoPopTimer) AutoPop(hwnd);
            return 0;
        case TTM_ADDTOOLA: return AddTool(hwnd, reinterpret_cast<const TOOLINFO*>(lParam));
        case TTM_DELTOOLA: DeleteTool(hwnd, reinterpret_cast<const TOOLINFO*>(lParam)); return 0;
        case TTM_UPDATETIPTEXTA: {
            const auto* info = reinterpret_cast<const TOOLINFO*>(lParam);
            if (info == nullptr || info->cbSize < TTTOOLINFOA_V1_SIZE) return 0;
            // Every matching tool gets the new text, then a shown tip is redrawn; the result is 0.
            return Change(hwnd, 0, [&](ToolTip& t) {
                for (Tool& tool : t.tools)
                    if (tool.hwnd == info->hwnd && tool.id == info->uId) tool.text = TextOf(*info);
            });
        }
        case TTM_GETTOOLCOUNT: {
            std::lock_guard lock(gTipsMutex);
            const auto it = gTips.find(hwnd);
            return it == gTips.end() ? 0 : static_cast<LRESULT>(it->second.tools.size());
        }
        case TTM_SETTITLEA:
            // A null title is refused. Otherwise wParam is stored as the icon and the string is
            // copied.
            if (lParam == 0) return FALSE;
            return Change(hwnd, TRUE, [&](ToolTip& t) {
                t.icon = static_cast<int>(wParam);
                t.title = reinterpret_cast<const char*>(lParam);
            });
        case TTM_SETTIPBKCOLOR:
            return Change(hwnd, 0, [&](ToolTip& t) { t.backColor = static_cast<COLORREF>(wParam); });
        case TTM_SETTIPTEXTCOLOR:
            return Change(hwnd, 0, [&](ToolTip& t) { t.textColor = static_cast<COLORREF>(wParam); });
        case TTM_SETDELAYTIME: {
            std::lock_guard lock(gTipsMutex);
            const auto it = gTips.find(hwnd);
            if (it == gTips.end()) return 0;
            ToolTip& t = it->second;
            switch (wParam) {
                case TTDT_INITIAL: t.initial = DelayOf(lParam, kDefaultInitial); break;
                case TTDT_AUTOPOP: t.autoPop = DelayOf(lParam, kDefaultAutoPop); break;
                case TTDT_RESHOW: t.reshow = DelayOf(lParam, kDefaultReshow); break;
                // One value sets all three delays: 500 gives initial 500, auto-pop 5000 and reshow
                // 100, the same as the defaults.
                case TTDT_AUTOMATIC: {
                    const int time = DelayOf(lParam, kDefaultInitial);
                    t.initial = time;
                    t.autoPop = time * 10;
                    t.reshow = time / 5;
                    break;
                }
                default: break;
            }
            return 0;
        }
        case TTM_GETDELAYTIME: {
            std::lock_guard lock(gTipsMutex);
            const auto it = gTips.find(hwnd);
            if (it == gTips.end()) return 0;
            switch (wParam) {
                case TTDT_AUTOPOP: return it->second.autoPop;
                case TTDT_RESHOW: return it->second.reshow;
                // Any other code, TTDT_INITIAL and TTDT_AUTOMATIC among them, reports the initial
                // delay.
                default: return it->second.initial;
            }
        }
        default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

}  // namespace

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init) {
    // Only a structure of exactly the expected size is accepted.
    if (init == nullptr || init->dwSize != sizeof(INITCOMMONCONTROLSEX)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if ((init->dwICC & (ICC_BAR_CLASSES | ICC_TAB_CLASSES)) != 0) {
        std::lock_guard lock(gWindowsMutex);
        // The class is keyed by its lower-cased name, and try_emplace leaves an earlier
        // registration as it is; requests without bar or tab classes succeed without registering
        // anything.
        gClasses.try_emplace(ToLower(TOOLTIPS_CLASS), WindowClass{TOOLTIPS_CLASS, &ToolTipWndProc});
    }
    return TRUE;
}

void InitCommonControls() {
    INITCOMMONCONTROLSEX init;
    init.dwICC = ICC_WIN95_CLASSES;
    InitCommonControlsEx(&init);
}

// Installs a new view and returns the previous one; passing null turns drawing off, and ShowTip
// then sizes tips by estimate.
std::shared_ptr<ToolTipView> SetToolTipView(std::shared_ptr<ToolTipView> view) {
    std::lock_guard lock(gTipsMutex);
    std::swap(gView, view);
    return view;
}

}  // namespace win

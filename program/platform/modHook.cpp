/*
 * Finds the player window among a form's direct children and swaps in a window procedure that
 * turns a right click or the context-menu key into WM_NULL. HookFlashWindow keeps the replaced
 * procedure in gSavedProc, and FlashWndProc forwards every message to it. gHookedWnd marks the
 * hooked window, so a second install is skipped while that window still exists.
 */
#include "program/platform/modHook.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "os/types/Text.h"

namespace vantrell::platform {

win::HWND hFlashWnd = 0;

namespace {
win::WNDPROC gSavedProc = nullptr;
win::HWND gHookedWnd = 0;
}  // namespace

win::HWND FindFlashWindow(win::HWND form) {
    hFlashWnd = 0;
    for (win::HWND child = win::GetWindow(form, win::GW_CHILD); child != 0;
         child = win::GetWindow(child, win::GW_HWNDNEXT)) {
        char name[251] = {};
        win::GetClassName(child, name, sizeof name);
        const std::string lower = win::ToLower(name);
        if (lower.find("macromediaflashplayer") != std::string::npos) {
            hFlashWnd = child;
            break;
        }
    }
    return hFlashWnd;
}

void HookFlashWindow(win::HWND hWnd, bool bOn) {
    if (bOn) {
        if (gHookedWnd != 0 && win::IsWindow(gHookedWnd)) return;
        const auto old = win::SetWindowLong(hWnd, win::GWL_WNDPROC, reinterpret_cast<win::LONG_PTR>(&FlashWndProc));
        gSavedProc = reinterpret_cast<win::WNDPROC>(old);
        // A failed replacement returns null, so no window counts as hooked and FlashHookInstalled
        // stays false.
        gHookedWnd = gSavedProc != nullptr ? hWnd : 0;
        return;
    }
    if (gSavedProc == nullptr) return;
    win::SetWindowLong(hWnd, win::GWL_WNDPROC, reinterpret_cast<win::LONG_PTR>(gSavedProc));
    if (hWnd == gHookedWnd) gHookedWnd = 0;
}

win::LRESULT FlashWndProc(win::HWND hWnd, win::UINT uMsg, win::WPARAM wParam, win::LPARAM lParam) {
    // The message is still passed on, but as one that does nothing.
    if (uMsg == win::WM_RBUTTONDOWN || (uMsg == win::WM_KEYDOWN && wParam == win::VK_APPS)) uMsg = win::WM_NULL;
    return win::CallWindowProc(gSavedProc, hWnd, uMsg, wParam, lParam);
}

bool FlashHookInstalled() { return gHookedWnd != 0 && win::IsWindow(gHookedWnd); }

}  // namespace vantrell::platform

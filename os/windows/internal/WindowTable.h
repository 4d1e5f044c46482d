#pragma once
// The process's windows and classes, shared by the window functions of os/; not for product code.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "os/types/Text.h"
#include "os/windows/Windows.h"

namespace win {

struct WindowClass {
    std::string name;
    WNDPROC proc = nullptr;
};

struct Window {
    HWND hwnd = 0;
    std::string className;
    std::string title;
    WNDPROC proc = nullptr;
    HWND parent = 0;
    std::vector<HWND> children;
    DWORD threadId = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
    LONG_PTR id = 0;
    LONG_PTR userData = 0;
    HINSTANCE instance = nullptr;
    bool visible = false;
    RECT rect;  // relative to the parent
    std::function<void(HWND)> changeHandler;
};

extern std::mutex gWindowsMutex;
extern std::unordered_map<HWND, std::shared_ptr<Window>> gWindows;
extern std::vector<HWND> gTopLevel;  // creation order
extern std::map<std::string, WindowClass> gClasses;  // by lower-case name

// Adds the classes every process has; called with gWindowsMutex held.
void EnsureBuiltInClasses();
std::shared_ptr<Window> FindWindowRecord(HWND hwnd);
// Calls the window's current procedure on this thread.
LRESULT CallProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Called with gWindowsMutex held.
bool IsSelfOrDescendant(HWND hwnd, HWND ancestor);
// Destroys the window and its children (WM_DESTROY, WM_NCDESTROY) and drops their timers.
void DestroyTree(HWND hwnd);
// Forgets the windows of a thread that has ended.
void DropThreadWindows(DWORD threadId);
void SetLastInvalidWindow();
LRESULT EditWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Forgets a destroyed window as the foreground window.
void ForgetForegroundWindow(HWND hwnd);

}  // namespace win

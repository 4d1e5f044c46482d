// enginectl watch SHIELD...: starts the shields (SHEILD_TYPE numbers) through Monitor_Engine with a
// hidden text box of its own, and on every report prints the new entries of the reported location,
//   alert ID<TAB>TYPE<TAB>Shield_Path<TAB>sAlertItem<TAB>RegPath<TAB>RegKeyName<TAB>RegValueName
//         <TAB>RegValueValue<TAB>sOriginalItem
// then takes them into the snapshot, so each change is reported once. "watching" is printed once
// the shields run. SIGINT or SIGTERM stops the shields and ends it.
#include <signal.h>

#include <charconv>
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "engine/EngineInterfaces.h"
#include "os/com/ComError.h"
#include "os/com/ComRegistration.h"
#include "os/windows/Messages.h"
#include "os/windows/Windows.h"

namespace {

// Set only by OnSignal; the message loop polls it.
volatile std::sig_atomic_t gStop = 0;

void OnSignal(int) { gStop = 1; }

// Accepts the text only when all of it is a number, so "3x" and "" are refused.
bool ParseNumber(const std::string& text, int& value) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

void PrintChanges(engine::_Monitor_Engine* monitor, std::int16_t id) {
    std::optional<std::vector<vantrell::ALERT_INFO>> changes;
    // A failed call or an empty optional prints nothing and takes nothing into the snapshot.
    if (win::FAILED(monitor->GetChange(&id, &changes)) || !changes) return;
    for (vantrell::ALERT_INFO& a : *changes) {
        std::cout << "alert " << a.Path_ID << '\t' << a.SAlertItemType << '\t' << a.Shield_Path << '\t' << a.sAlertItem
                  << '\t' << a.sAlertItemReg.RegPath << '\t' << a.sAlertItemReg.RegKeyName << '\t'
                  << a.sAlertItemReg.RegValueName << '\t' << a.sAlertItemReg.RegValueValue << '\t' << a.sOriginalItem
                  << '\n';
    }
    // Each report's lines are flushed together before its entries go into the snapshot.
    std::cout.flush();
    for (vantrell::ALERT_INFO& a : *changes) monitor->Add2SheildData(&a, nullptr);
}

}  // namespace

int RunWatch(const std::vector<std::string>& args) {
    std::vector<vantrell::SHEILD_TYPE> shields;
    for (const std::string& arg : args) {
        int n = -1;
        // Every argument must be a number from 0 to 9. Any other argument, or none at all, returns
        // -1 before the engine is created.
        if (!ParseNumber(arg, n) || n < 0 || n > 9) return -1;
        shields.push_back(static_cast<vantrell::SHEILD_TYPE>(n));
    }
    if (shields.empty()) return -1;

    win::ComPtr<engine::_Monitor_Engine> monitor;
    win::CheckHResult(win::CoCreateInstance(engine::kClsidMonitor_Engine, nullptr, win::CLSCTX_INPROC_SERVER,
                                            win::IidOf<engine::_Monitor_Engine>(), monitor.Out()));
    // The engine receives this edit window's handle as hWnd, and the change handler below reads a
    // location id from its text.
    const win::HWND textBox = win::CreateWindowEx(0, "edit", "", 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr);
    if (textBox == 0) {
        std::cerr << "enginectl: cannot create the text box\n";
        return 2;
    }
    win::SetEditChangeHandler(textBox, [&](win::HWND h) {
        char text[32] = {};
        win::GetWindowText(h, text, sizeof text);
        int id = 0;
        // At most 31 characters are read, and an id outside the std::int16_t range is ignored
        // rather than truncated.
        if (ParseNumber(text, id) && id >= INT16_MIN && id <= INT16_MAX)
            PrintChanges(monitor.Get(), static_cast<std::int16_t>(id));
    });

    // Zero-filled, so there are no flags and the mask is empty; the handler only sets gStop.
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    win::LONG hWnd = static_cast<win::LONG>(textBox);
    int status = 0;
    std::vector<vantrell::SHEILD_TYPE> started;
    // Shields start in argument order, and the first failure skips the rest with status 2. Only
    // those in started are stopped later.
    for (vantrell::SHEILD_TYPE s : shields) {
        const win::HRESULT hr = monitor->StartPreDefiendSheild(&s, &hWnd);
        if (win::FAILED(hr)) {
            std::cerr << "enginectl: shield " << s << " did not start (" << win::NumberFromHResult(hr) << ")\n";
            status = 2;
            break;
        }
        started.push_back(s);
    }
    if (status == 0) {
        std::cout << "watching" << std::endl;
        while (!gStop) {
            // Waits at most 100 ms for a message, so gStop is seen within about that long even
            // when nothing arrives. DoEvents then dispatches what came, including the text box's
            // change.
            win::MsgWaitForMultipleObjects(0, nullptr, win::FALSE, 100, win::QS_ALLINPUT);
            win::DoEvents();
        }
    }
    for (vantrell::SHEILD_TYPE s : started) monitor->StopPreDefiendSheild(&s, &hWnd);
    // The engine is released while the text box still exists.
    monitor.Reset();
    win::DestroyWindow(textBox);
    return status;
}

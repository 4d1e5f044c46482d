#pragma once
// Real shields for a test: the built Engine installed and registered in the test's machine, a
// Monitor_Engine made through COM, and a text box of this thread that receives the reports.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "engine/EngineInterfaces.h"
#include "os/com/ComApartment.h"
#include "os/com/ComRegistration.h"
#include "os/windows/Messages.h"
#include "os/windows/Windows.h"
#include "tests/engine/protect/ShieldFixture.h"
#include "tests/support/InstalledEngine.h"

namespace vantrell::test {

class MonitorEngineFixture : public ShieldTest {
protected:
    // Every report's text (the location's id) goes to `onText`.
    void OpenMonitor(std::function<void(const std::string&)> onText) {
        ASSERT_EQ(InstallEngine(*machine, VANTRELL_ENGINE_LIBRARY), 0);
        ASSERT_TRUE(win::SUCCEEDED(win::CoInitialize(nullptr)));
        ASSERT_EQ(win::CoCreateInstance(engine::kClsidMonitor_Engine, nullptr, win::CLSCTX_INPROC_SERVER,
                                        win::IidOf<engine::_Monitor_Engine>(), monitor.Out()),
                  win::S_OK);
        textBox = win::CreateWindowEx(0, "edit", "", 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr);
        ASSERT_NE(textBox, 0u);
        win::SetEditChangeHandler(textBox, [onText = std::move(onText)](win::HWND h) {
            char text[64] = {};
            win::GetWindowText(h, text, sizeof text);
            if (text[0] != '\0') onText(text);
        });
    }
    void CloseMonitor() {
        monitor.Reset();  // stops and joins every watcher still running
        if (textBox != 0) win::DestroyWindow(textBox);
        win::CoUninitialize();
    }

    // Pumps this thread's messages until `done` holds (generous limits for a loaded machine).
    static bool PumpUntil(const std::function<bool()>& done, int seconds) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            win::MsgWaitForMultipleObjects(0, nullptr, win::FALSE, 50, win::QS_ALLINPUT);
            win::DoEvents();
        }
        return true;
    }

    win::ComPtr<engine::_Monitor_Engine> monitor;
    win::HWND textBox = 0;
};

}  // namespace vantrell::test

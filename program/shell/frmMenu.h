#pragma once
// The tray icon's two mouse events and the tray menu `TRAYMENU`: open the window, a quick scan,
// the alerts and settings screens, four shield switches, and the program's end.
#include <functional>
#include <string>

#include "program/shell/SettingsFront.h"
#include "program/shell/TrayView.h"

namespace vantrell::shell {

class frmMenu {
public:
    // What the menu's items call on the main window.
    struct MainCalls {
        std::function<bool()> IsVisible;
        std::function<void()> Show;
        std::function<void()> SetForeground;
        std::function<void()> ArmQuickScan;  // tmrQuickScan1
        std::function<void()> ArmEnd;        // tmrEnd
        std::function<void()> ShowAlerts;    // main movie to the alerts screen, then ShowPage(frmMain)
        std::function<void()> ShowSettings;  // main movie to the settings screen, then ShowPage(frmMain)
        // Tells the user (a failed shield switch).
        std::function<void(const std::string& sMessage)> Notify;
    };
    frmMenu(TrayView& tray, SettingsFront& settings, MainCalls calls) : tray_(tray), settings_(settings), calls_(std::move(calls)) {}

    // Builds the menu; the memory shield's item is greyed (it has no watcher), on Windows 9x the
    // hijacker item too.
    void Load(bool bWindows9x);
    void SysTray_RestoreClick(int iButton);
    void SysTray_MenuClick(int iButton);
    // Runs an item's Click; false for a name that is no item (or a greyed one).
    bool Click(const std::string& sItem);
    // Sets the four check marks from the settings.
    void SetCheckMarks();

private:
    void ToggleShield(bool ProgramSettingsRecord::*setting, SHEILD_TYPE iSheild, const std::string& sItem);

    TrayView& tray_;
    SettingsFront& settings_;
    MainCalls calls_;
    bool hijackEnabled_ = true;
};

}  // namespace vantrell::shell

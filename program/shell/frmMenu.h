#pragma once
// The tray icon's two mouse events and the tray menu `TRAYMENU`: open the window, a quick scan,
// the alerts and settings screens, four shield switches, and the program's end.
#include <string>

#include "program/modules/LangMessages.h"
#include "program/shell/SettingsFront.h"
#include "program/shell/TrayView.h"

namespace vantrell::shell {

// What the menu's items call on the main window.
class MenuHost {
public:
    virtual ~MenuHost() = default;
    virtual bool IsVisible() = 0;
    virtual void Show() = 0;
    virtual void SetForeground() = 0;
    virtual void ArmQuickScan() = 0;  // tmrQuickScan1
    virtual void ArmEnd() = 0;        // tmrEnd
    // The main movie to the alerts screen, then ShowPage(frmMain).
    virtual void ShowAlerts() = 0;
    // The main movie to the settings screen, then ShowPage(frmMain).
    virtual void ShowSettings() = 0;
    // Tells the user (a failed shield switch).
    virtual void Notify(const std::string& sMessage) = 0;
};

class frmMenu {
public:
    frmMenu(TrayView& tray, SettingsFront& settings, const LangMessages& lang, MenuHost& host)
        : tray_(tray), settings_(settings), lang_(lang), host_(host) {}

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
    const LangMessages& lang_;
    MenuHost& host_;
    bool hijackEnabled_ = true;
};

}  // namespace vantrell::shell

/*
 * Builds the tray menu and turns the tray icon's clicks into calls on the main window through
 * MenuHost. On a button 2 click the four check marks are refreshed from the settings before the
 * menu pops up, and the chosen item goes to Click. A shield item flips its setting, switches the
 * matching shield and flips the setting back if the switch fails. The settings are then saved and
 * written into the movie either way.
 */
#include "program/shell/frmMenu.h"

#include "common/ErrorTrap.h"
#include "program/modules/modMain.h"

namespace vantrell::shell {

void frmMenu::Load(bool bWindows9x) {
    ErrorTrap trap("frmMenu Load");
    trap.step([&] {
        tray_.AddItem("mnuVantrell", "Vantrell", false);
        tray_.AddSeparator("mnuSep1");
        tray_.AddItem("mnuQuickScan", lang_.GetLangMessage(LangText::MenuQuickScan), false);
        tray_.AddItem("mnuAlerts", lang_.GetLangMessage(LangText::MenuAlerts), false);
        tray_.AddItem("mnuSettings", lang_.GetLangMessage(LangText::MenuSettings), false);
        tray_.AddSeparator("mnuSep2");
        tray_.AddItem("mnuEnableMemoryShield", lang_.GetLangMessage(LangText::MenuMemoryShield), true);
        tray_.AddItem("mnuEnableStartupSheild", lang_.GetLangMessage(LangText::MenuStartupShield), true);
        tray_.AddItem("mnuEnableHijackShield", lang_.GetLangMessage(LangText::MenuHijackShield), true);
        tray_.AddItem("mnuEnableIEFavShield", lang_.GetLangMessage(LangText::MenuFavoritesShield), true);
        tray_.AddSeparator("mnuSep4");
        tray_.AddItem("mnuExit", lang_.GetLangMessage(LangText::MenuExit), false);
    });
    // The flag is kept as well as the greying, so Click refuses the hijack item on Windows 9x even
    // when it is called directly.
    hijackEnabled_ = !bWindows9x;
    trap.step([&] { tray_.SetEnabled("mnuEnableHijackShield", hijackEnabled_); });
    // The memory shield has no watcher to start: its item shows the setting but cannot be chosen.
    trap.step([&] { tray_.SetEnabled("mnuEnableMemoryShield", false); });
}

void frmMenu::SysTray_RestoreClick(int iButton) {
    // Only button 1 restores the window, and only when it is hidden.
    if (iButton == 1 && !host_.IsVisible()) host_.Show();
}

void frmMenu::SetCheckMarks() {
    const ProgramSettingsRecord& s = settings_.ProgramSettings();
    tray_.SetChecked("mnuEnableMemoryShield", s.IsMemoryShieldEnabled);
    tray_.SetChecked("mnuEnableStartupSheild", s.IsStartUpShieldEnabled);
    tray_.SetChecked("mnuEnableHijackShield", s.IsHijackShieldEnabled);
    tray_.SetChecked("mnuEnableIEFavShield", s.IsFavoritesShieldEnabled);
}

void frmMenu::SysTray_MenuClick(int iButton) {
    if (iButton != 2) return;
    host_.SetForeground();
    SetCheckMarks();
    const std::string chosen = tray_.Popup();
    // An empty choice, a menu closed without picking anything, does nothing.
    if (!chosen.empty()) Click(chosen);
}

bool frmMenu::Click(const std::string& sItem) {
    auto showIfHidden = [&] {
        if (!host_.IsVisible()) host_.Show();
    };
    if (sItem == "mnuVantrell") {
        host_.Show();
    } else if (sItem == "mnuQuickScan") {
        host_.Show();
        host_.ArmQuickScan();
    } else if (sItem == "mnuAlerts") {
        showIfHidden();
        host_.ShowAlerts();
    } else if (sItem == "mnuSettings") {
        showIfHidden();
        host_.ShowSettings();
    } else if (sItem == "mnuExit") {
        // Exit only arms the end timer; the program ends when that timer runs, not inside this
        // call.
        host_.ArmEnd();
    } else if (sItem == "mnuEnableStartupSheild") {
        ToggleShield(&ProgramSettingsRecord::IsStartUpShieldEnabled, STARTUP_MONITOR, sItem);
    } else if (sItem == "mnuEnableHijackShield") {
        if (!hijackEnabled_) return false;
        ToggleShield(&ProgramSettingsRecord::IsHijackShieldEnabled, IEHIJACK, sItem);
    } else if (sItem == "mnuEnableIEFavShield") {
        ToggleShield(&ProgramSettingsRecord::IsFavoritesShieldEnabled, FAVORITES_MONITOR, sItem);
    } else {
        return false;
    }
    return true;
}

// The setting is chosen through a member pointer and flipped before the switch. For example,
// IsStartUpShieldEnabled true becomes false and SwitchShield(STARTUP_MONITOR, false) runs. If that
// step fails, the value goes back to true and the host is told why. The settings are saved and
// sent to the movie whether or not the switch worked.
void frmMenu::ToggleShield(bool ProgramSettingsRecord::*setting, SHEILD_TYPE iSheild, const std::string& sItem) {
    ProgramSettingsRecord& s = settings_.ProgramSettings();
    s.*setting = !(s.*setting);
    ErrorTrap trap(sItem + " Click");
    if (!trap.step([&] { settings_.SwitchShield(iSheild, s.*setting); })) {
        // The shield did not follow: the setting goes back to what runs, and the user is told.
        s.*setting = !(s.*setting);
        const std::string caption = lang_.GetLangMessage(iSheild == STARTUP_MONITOR ? LangText::MenuStartupShield
                                                            : iSheild == IEHIJACK      ? LangText::MenuHijackShield
                                                                                       : LangText::MenuFavoritesShield);
        host_.Notify("The shield could not be switched (" + caption + "): " + trap.LastError().Description);
    }
    trap.step([&] { settings_.SaveSettings(); });
    trap.step([&] { settings_.SetSettingsIntoFlash(); });
}

}  // namespace vantrell::shell

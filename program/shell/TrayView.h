#pragma once
// The tray icon and its menu `TRAYMENU` as the tray logic drives them. The Qt tray implements it.
#include <string>

namespace vantrell::shell {

class TrayView {
public:
    virtual ~TrayView() = default;

    virtual void SetTip(const std::string& sTip) = 0;
    virtual void SetInTray(bool bInTray) = 0;
    virtual void AddItem(const std::string& sName, const std::string& sCaption, bool bCheckItem) = 0;
    virtual void AddSeparator(const std::string& sName) = 0;
    virtual void SetCaption(const std::string& sName, const std::string& sCaption) = 0;
    virtual void SetChecked(const std::string& sName, bool bChecked) = 0;
    virtual void SetEnabled(const std::string& sName, bool bEnabled) = 0;
    // Pops the menu up at the mouse and returns the chosen item's name, "" when dismissed.
    virtual std::string Popup() = 0;
};

}  // namespace vantrell::shell

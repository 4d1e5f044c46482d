#pragma once
// The tray icon and its menu on the platform's tray and popup menu. A chosen item reaches
// `onChosen`, whether chosen in the open menu or from outside (automation).
#include <functional>

#include "components/popups/PopupMenu.h"
#include "components/popups/TrayIcon.h"
#include "program/shell/TrayView.h"

namespace vantrell::shell {

class QtTrayView : public TrayView {
public:
    QtTrayView(popups::TrayIcon& tray, popups::PopupMenu& menu);

    void SetTip(const std::string& sTip) override;
    void SetInTray(bool bInTray) override;
    void AddItem(const std::string& sName, const std::string& sCaption, bool bCheckItem) override;
    void AddSeparator(const std::string& sName) override;
    void SetCaption(const std::string& sName, const std::string& sCaption) override;
    void SetChecked(const std::string& sName, bool bChecked) override;
    void SetEnabled(const std::string& sName, bool bEnabled) override;
    // Runs the menu; the choice goes to `onChosen`, so this returns "".
    std::string Popup() override;

private:
    popups::TrayIcon& tray_;
    popups::PopupMenu& menu_;
};

}  // namespace vantrell::shell

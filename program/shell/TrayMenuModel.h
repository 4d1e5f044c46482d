#pragma once
// The tray icon and menu kept as data: what the menu holds and shows. It stands in where no tray
// window is wired (tests; automation without a tray), and `Popup` answers with the item chosen in
// advance, if any.
#include <string>
#include <vector>

#include "program/shell/TrayView.h"

namespace vantrell::shell {

class TrayMenuModel : public TrayView {
public:
    struct Item {
        std::string name;
        std::string caption;
        bool separator = false;
        bool checkItem = false;
        bool checked = false;
        bool enabled = true;
    };

    void SetTip(const std::string& sTip) override { tip = sTip; }
    void SetInTray(bool bInTray) override { inTray = bInTray; }
    void AddItem(const std::string& sName, const std::string& sCaption, bool bCheckItem) override;
    void AddSeparator(const std::string& sName) override;
    void SetCaption(const std::string& sName, const std::string& sCaption) override;
    void SetChecked(const std::string& sName, bool bChecked) override;
    void SetEnabled(const std::string& sName, bool bEnabled) override;
    std::string Popup() override;

    const Item* Find(const std::string& sName) const;

    std::string tip;
    bool inTray = false;
    std::vector<Item> items;
    int popups = 0;
    // The item the next Popup chooses ("" dismisses the menu).
    std::string nextChoice;

private:
    Item* FindMutable(const std::string& sName);
};

}  // namespace vantrell::shell

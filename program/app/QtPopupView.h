/*
 * Puts the shell's PopupView interface over a platform PopupWindow that the view owns. Nearly
 * every call goes straight through to that window. Answerable alone adds a rule: with no test
 * given, a box can always be answered, and otherwise the test decides each time it is asked.
 * Destruction goes through PopupWindow::Retire rather than deleting the window directly.
 */
#pragma once
// A popup window of the platform as the message and alert forms drive it.
#include <memory>

#include "components/popups/PopupWindow.h"
#include "program/shell/PopupView.h"

namespace vantrell::shell {

class QtPopupView : public PopupView {
public:
    // Message gives a message window; every other type gives an alert window.
    QtPopupView(PopupType type, const std::string& sProgramFolder, std::function<bool()> answerable = {});
    ~QtPopupView() override;

    player::MoviePlayer& Flash() override { return *window_->Flash(); }
    win::HWND Hwnd() const override { return window_->Hwnd(); }
    bool LoadMovie() override { return window_->LoadMovie(); }
    bool ApplySkin(const std::string& sSkinFile, const std::string& sRegion) override {
        return window_->ApplySkin(sSkinFile, sRegion);
    }
    void CenterOn(win::HWND hOwner) override { window_->CenterOn(hOwner); }
    void PlaceBottomRight() override { window_->PlaceBottomRight(); }
    void PlaceBeside(win::HWND hOwner) override { window_->PlaceBeside(hOwner); }
    void StartSlideIn() override { window_->StartSlideIn(); }
    void ShowModeless() override { window_->ShowModeless(); }
    void ShowModal(const std::function<bool()>& done) override { window_->ShowModal(done); }
    void Hide() override { window_->hide(); }
    void Drag() override;
    void Flush() override { window_->Flush(); }
    // An empty answerable_ counts as yes, so views made without a test always report that they can
    // be answered.
    bool Answerable() const override { return !answerable_ || answerable_(); }

    // `answerable` tells whether somebody can answer a box now; empty: always.
    static PopupFactory Factory(const std::string& sProgramFolder, std::function<bool()> answerable = {});

private:
    // Owned here until the destructor releases it to PopupWindow::Retire.
    std::unique_ptr<popups::PopupWindow> window_;
    std::function<bool()> answerable_;
};

}  // namespace vantrell::shell

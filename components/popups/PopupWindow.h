#pragma once
// A popup: a frameless window that stays on top, has no taskbar button and shows without taking
// the focus, playing "\Message.swf" (335 x 140) or "\Alert.swf" (231 x 233) of the program
// folder. It is centred on its owner or rises from the bottom right corner of the screen, and is
// shown modeless or modal (a nested loop that returns once the popup is hidden or closed).
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

#include "components/player/QuickPlayer.h"
#include "components/qtui/HostedWindow.h"

namespace vantrell::popups {

enum class PopupKind { Message, Alert };

class PopupWindow : public QWidget {
    Q_OBJECT
public:
    PopupWindow(PopupKind kind, const std::string& programFolder);
    ~PopupWindow() override;

    PopupKind Kind() const { return kind_; }
    int Id() const { return id_; }
    bool IsModal() const { return modal_; }
    win::HWND Hwnd() const { return hosted_->Hwnd(); }
    player::QuickPlayer* Flash() const { return flash_.get(); }

    // Loads the popup's movie and sizes the window to it; false when the movie is missing.
    bool LoadMovie();
    // Cuts the window to a region of a skin file (a Windows path); false, with the window left
    // rectangular, when the file or the region is missing.
    bool ApplySkin(const std::string& skinFile, const std::string& region);

    // Centred on `owner` (its os/ window), or on the screen when there is none.
    void CenterOn(win::HWND owner);
    // Left edge at the full-screen width minus the width, top edge at the full-screen height.
    void PlaceBottomRight();
    // Rises 10 pixels every 20 ms until its bottom is less than 30 pixels below the full screen.
    void StartSlideIn();
    bool Sliding() const { return slide_.isActive(); }

    void ShowModeless();
    // Shows the popup, the only window of the program that takes input, and runs the loop until
    // `done` holds or the popup is hidden or closed.
    void ShowModal(const std::function<bool()>& done);

    // Open popups, oldest first.
    static std::vector<PopupWindow*> Open();
    // The newest open popup of a kind, or nullptr.
    static PopupWindow* Topmost(PopupKind kind);

private:
    void SlideStep();

    PopupKind kind_;
    int id_;
    bool modal_ = false;
    std::string folder_;
    std::unique_ptr<ui::HostedWindow> hosted_;
    std::unique_ptr<player::QuickPlayer> flash_;
    QTimer slide_;
};

}  // namespace vantrell::popups

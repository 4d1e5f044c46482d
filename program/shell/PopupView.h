#pragma once
// One popup window as the message and alert forms drive it. The Qt popup implements it; tests use
// a recording player.
#include <functional>
#include <memory>
#include <string>

#include "components/player/MoviePlayer.h"
#include "os/types/WinTypes.h"

namespace vantrell::shell {

enum class PopupType { Message, Alert };

class PopupView {
public:
    virtual ~PopupView() = default;

    virtual player::MoviePlayer& Flash() = 0;
    virtual win::HWND Hwnd() const = 0;
    // "\Message.swf" or "\Alert.swf"; false when missing.
    virtual bool LoadMovie() = 0;
    virtual bool ApplySkin(const std::string& sSkinFile, const std::string& sRegion) = 0;
    virtual void CenterOn(win::HWND hOwner) = 0;
    virtual void PlaceBottomRight() = 0;
    // Beside the owner window, where a box about something in it is read.
    virtual void PlaceBeside(win::HWND hOwner) { CenterOn(hOwner); }
    virtual void StartSlideIn() = 0;
    virtual void ShowModeless() = 0;
    // Runs the loop until `done` holds or the window is gone.
    virtual void ShowModal(const std::function<bool()>& done) = 0;
    virtual void Hide() = 0;
    virtual void Drag() = 0;
    // Hands what was set to the movie now, so the window shows it from its first picture.
    virtual void Flush() {}
    // False when nobody could press a button (no screen, no automation): a modal box then takes
    // its default answer at once instead of waiting for ever.
    virtual bool Answerable() const { return true; }
};

using PopupFactory = std::function<std::unique_ptr<PopupView>(PopupType)>;

}  // namespace vantrell::shell

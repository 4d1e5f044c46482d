#pragma once
// A popup: a frameless window that stays on top, has no taskbar button and shows without taking
// the focus, playing "\Message.swf" (335 x 140) or "\Alert.swf" (231 x 233) of the program
// folder. It is centred on its owner, placed beside it, or slides in at the bottom right of the
// screen, where alerts stack above one another and above the tray stand-in, and is shown
// modeless or modal (a nested loop that returns once the popup is hidden or closed). Every place
// lies within the screen.
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "components/player/QuickPlayer.h"
#include "components/qtui/HostedWindow.h"
#include "components/qtui/InputHold.h"

class QQmlEngine;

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
    // Beside `owner` (right of it, else left of it, else centred on it).
    void PlaceBeside(win::HWND owner);
    // Takes the lowest free place of the alerts' stack at the screen's right edge: its bottom less
    // than 30 pixels below the full-screen area and above the tray stand-in, the next alert above
    // it, a new column to the left when a column is full.
    void PlaceBottomRight();
    // How many alerts the stack at the screen's right edge holds side by side (at least one).
    static int AlertPlaces();
    // Slides in from the screen's right edge, 20 pixels every 20 ms, until it stands at its place.
    void StartSlideIn();
    // Where the popup comes to rest (its place in the stack, or where it was put).
    QRect RestArea() const { return rest_; }
    bool Sliding() const { return slide_.isActive(); }
    // How many ms an alert still holds back the clicks and keys that reach it (0: it takes them):
    // from its coming until it has stood at its place for the click hold, so that nothing aimed
    // at what stood there before, or at another alert it passes, answers it unseen, nor takes the
    // keyboard from the alert the user last clicked. Other popups hold nothing.
    int InputHeldFor() const;

    // Hands what was set to the movie now. What the movie lets go meanwhile (parts it rebuilt)
    // is deleted at the loop's next turn, not at the end of a long handler that makes many popups.
    void Flush();

    void ShowModeless();
    // Shows the popup and runs the loop until `done` holds or the popup is hidden or closed. It
    // holds the input of its owner's window (CenterOn, PlaceBeside), or of every other window of
    // the program when it has none: the alerts stay answerable over a box of the main window.
    void ShowModal(const std::function<bool()>& done);

    // Hides a popup that is no longer wanted and deletes it once it is out of its own events, one
    // such window a turn of the loop: a stack of alerts closing together leaves the loop free to
    // go on between them.
    static void Retire(PopupWindow* window);

    // Open popups, oldest first.
    static std::vector<PopupWindow*> Open();
    // The newest open popup of a kind, or nullptr.
    static PopupWindow* Topmost(PopupKind kind);

protected:
    // A click on an alert gives it the keyboard: several alerts may wait, each for its own answer.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // An alert that took the keyboard by a click gives it back, as it goes, to the window that had
    // it: without a window manager nobody else would, and the keys would go nowhere.
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void SlideStep();
    // The hold starts: the alert takes the keyboard from no click until it is over.
    void StartHold();
    // Whether the window system may give the alert the keyboard (a click on it does, unless told).
    void TakeFocus(bool take);
    // The window of `owner_`, or nullptr.
    QWindow* OwnerWindow() const;
    // Moved to `rest`, kept within the screen.
    void Rest(QRect rest);

    PopupKind kind_;
    int id_;
    bool modal_ = false;
    std::string folder_;
    std::unique_ptr<ui::HostedWindow> hosted_;
    QQmlEngine* engine_ = nullptr;  // shared with other popups; outlives flash_
    std::unique_ptr<player::QuickPlayer> flash_;
    QTimer slide_;
    QRect rest_;
    bool stacked_ = false;  // a place in the alerts' stack
    win::HWND owner_ = 0;   // the window it was placed over or beside
    bool refusesFocus_ = false;
    QTimer focusHold_;      // ends the refusal once the hold is over
    QPointer<QWidget> before_;  // the window that had the keyboard when a click gave it to the alert
    // An alert's hold starts once it stands shown at its place.
    ui::InputHold hold_{ui::InputHold::Kind::Coming};
};

}  // namespace vantrell::popups

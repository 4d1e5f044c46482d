#pragma once
// The Qt Quick player: a QQuickWidget inside its form, an os/ child window of the form whose
// class name marks it as a movie player. A right click and the context-menu key go through the
// window's procedure chain first; when nothing swallows them the player shows its own menu.
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QQuickWidget>
#include <memory>

#include "components/player/MoviePlayer.h"
#include "components/player/MovieRuntime.h"
#include "components/qtui/HostedWindow.h"

namespace vantrell::player {

// The player window's class: contains the name the program looks for among a form's children.
inline constexpr const char* kPlayerClassName = "VantrellMacromediaFlashPlayer";

class QuickPlayer : public QObject, public MoviePlayer {
    Q_OBJECT
public:
    // The player fills `form`'s area given by `geometry`; `formHwnd` is the form's os/ window.
    // `engine`: a QML engine the player shares with others, which compiles a movie once for all
    // of them and keeps it; null: the player makes its own on first use.
    QuickPlayer(QWidget* form, win::HWND formHwnd, QQmlEngine* engine = nullptr);
    ~QuickPlayer() override;

    bool LoadMovie(int layer, const std::string& url) override;
    void SetVariable(const std::string& name, const std::string& value) override;
    std::string GetVariable(const std::string& name) const override;
    void TGotoFrame(const std::string& target, int frame) override;
    void TPlay(const std::string& target) override;
    int TCurrentFrame(const std::string& target) const override;
    win::HWND Hwnd() const override { return hosted_ != nullptr ? hosted_->Hwnd() : 0; }

    QQuickWidget* Widget() const { return widget_; }
    MovieRuntime* Runtime() const { return runtime_.get(); }
    // Sends what the program set to the movie now, without waiting for the next frame.
    void Flush() { runtime_->Flush(); }
    // How often the player's own context menu was opened.
    int ContextMenusShown() const { return contextMenus_; }
    // The error shown instead of the movie; empty while the movie plays.
    QString Error() const { return errorText_; }

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static win::LRESULT PlayerWndProc(win::HWND hwnd, win::UINT msg, win::WPARAM wParam, win::LPARAM lParam);
    void ShowContextMenu();
    // Tab past the movie's last control goes to the next control of the window, if any; true when
    // it went there.
    bool TabOut(bool forward);
    void TabIn(Qt::FocusReason reason);
    void ShowError(const QString& text);
    // Plays `qml` in a context of its own of the shared engine; false when it cannot.
    bool LoadShared(const QUrl& qml);

    std::unique_ptr<MovieRuntime> runtime_;
    QQuickWidget* widget_ = nullptr;
    QQmlEngine* shared_ = nullptr;
    ui::HostedWindow* hosted_ = nullptr;
    QLabel* error_ = nullptr;
    QString errorText_;
    QMenu* menu_ = nullptr;
    int contextMenus_ = 0;
    QPoint lastClick_;
};

}  // namespace vantrell::player

#pragma once
// The main window: 640 x 420, frameless, its own title bar in the main movie. It holds the main
// movie's player `Flash`, the frame `frmScanning` with the scan movie's player `Flash2`, and the
// hidden text box `txtMonitor` whose window handle is the program's message channel.
#include <QWidget>
#include <functional>
#include <memory>

#include "components/player/QuickPlayer.h"
#include "components/qtui/HostedWindow.h"
#include "components/qtui/InputHold.h"

namespace vantrell::platform {

class MainWindowWidget : public QWidget {
    Q_OBJECT
public:
    explicit MainWindowWidget(const std::string& programFolder);
    ~MainWindowWidget() override;

    win::HWND Hwnd() const { return hosted_->Hwnd(); }
    player::QuickPlayer* Flash() const { return flash_.get(); }
    player::QuickPlayer* Flash2() const { return flash2_.get(); }
    QWidget* frmScanning() const { return scanning_; }
    win::HWND txtMonitor() const { return monitor_->Hwnd(); }
    const std::string& ProgramFolder() const { return folder_; }

    // Loads "\Main.swf" of the program folder, and "\scan.swf" as soon as the main movie has
    // been drawn (at once when the window is already shown); false when a movie it loaded failed
    // (its player then shows the error).
    bool LoadMovies();
    // Loads the scan movie now unless it is loaded already (also before the scan frame shows).
    bool LoadScanMovie();
    // Given each player just before its movie loads (what the program shares with its movies).
    std::function<void(player::QuickPlayer&)> beforeLoad;

    // A click meant for one page never acts on the one that replaces it: when the main movie
    // turns to another page, or the scan movie comes or goes, the window's controls take no
    // click for the click hold (ui::ClickHoldMs), and no key still held from before.
    void HoldClicks();
    // How many ms the window holds its clicks still; 0 when it takes them.
    int ClicksHeldFor() const;

signals:
    // The user or the system asked the window to close.
    void closeRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
    // The keyboard goes to the scan movie while its frame shows, and back to the main movie.
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void PageTurned() { HoldClicks(); }

private:
    std::string folder_;
    std::unique_ptr<ui::HostedWindow> hosted_;
    std::unique_ptr<player::QuickPlayer> flash_;
    QWidget* scanning_ = nullptr;
    std::unique_ptr<ui::HostedWindow> scanningHosted_;
    std::unique_ptr<player::QuickPlayer> flash2_;
    QWidget* monitorBox_ = nullptr;
    std::unique_ptr<ui::HostedWindow> monitor_;
    QMetaObject::Connection scanPending_;
    ui::InputHold hold_{ui::InputHold::Kind::Turning};  // started when the page turned
};

// How many ms the window of `widget` holds its clicks still (0 for any window but the main one).
int ClicksHeldFor(const QWidget* widget);

}  // namespace vantrell::platform

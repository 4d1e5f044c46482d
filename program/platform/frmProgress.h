#pragma once
// The progress window of applying a scan's actions: 409 x 139, borderless, no taskbar button,
// centred on its owner, topmost and shown without taking the focus, with a title line, the
// current item and a progress bar.
#include <QLabel>
#include <QProgressBar>
#include <QWidget>
#include <functional>
#include <memory>

#include "components/qtui/HostedWindow.h"

namespace vantrell::platform {

class frmProgress : public QWidget {
    Q_OBJECT
public:
    frmProgress();
    ~frmProgress() override;

    QLabel* lblTitle() const { return lblTitle_; }
    QLabel* lblContent() const { return lblContent_; }
    QProgressBar* ProgressBar1() const { return bar_; }
    win::HWND Hwnd() const { return hosted_->Hwnd(); }

    // Shown modeless, centred on the owner's os/ window (the screen without one).
    void ShowOver(win::HWND owner);
    // Parks the window for the main window's unload timer (`parkForUnload`, given by its owner);
    // without one the window only hides.
    void CloseMe();
    std::function<void(QWidget*)> parkForUnload;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* lblTitle_;
    QLabel* lblContent_;
    QProgressBar* bar_;
    std::unique_ptr<ui::HostedWindow> hosted_;
};

}  // namespace vantrell::platform

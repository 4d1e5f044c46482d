#pragma once
// The tray icon with its tip. It reports two mouse events with the button (1 left, 2 right).
// Where the desktop has no tray (also offscreen and on a bare X server) the icon and the tip are
// shown in a small always-on-top window at the bottom right of the screen instead.
#include <QIcon>
#include <QObject>
#include <QSystemTrayIcon>
#include <QWidget>
#include <functional>
#include <memory>

#include "components/qtui/HostedWindow.h"

namespace vantrell::popups {

class TrayFallbackWindow : public QWidget {
    Q_OBJECT
public:
    TrayFallbackWindow();
    ~TrayFallbackWindow() override;
    void SetIcon(const QIcon& icon);
    void SetTip(const QString& tip);
    win::HWND Hwnd() const { return hosted_->Hwnd(); }
    // Where the stand-in is on screen; empty while none shows. Alerts keep clear of it.
    static QRect ShownArea();

signals:
    void mouseEvent(int button);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QIcon icon_;
    QString tip_;
    std::unique_ptr<ui::HostedWindow> hosted_;
};

class TrayIcon : public QObject {
    Q_OBJECT
public:
    // `forceFallback` for tests that want the window even where a tray exists.
    explicit TrayIcon(bool forceFallback = false);
    ~TrayIcon() override;

    void SetIcon(const QIcon& icon);
    void SetTip(const QString& tip);
    void Show();
    void Hide();
    bool UsesFallback() const { return fallback_ != nullptr; }
    TrayFallbackWindow* Fallback() const { return fallback_.get(); }
    // Raises the event as a click of that button would (automation).
    void Click(int button) { emit mouseEvent(button); }

signals:
    void mouseEvent(int button);

private:
    std::unique_ptr<QSystemTrayIcon> tray_;
    std::unique_ptr<TrayFallbackWindow> fallback_;
};

}  // namespace vantrell::popups

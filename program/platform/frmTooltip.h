#pragma once
// A one-line tip next to the mouse cursor: borderless, no taskbar button, the system's tooltip
// colours and a one-pixel 3D frame. Unloading it only hides it.
#include <QLabel>
#include <QWidget>
#include <memory>

#include "components/qtui/HostedWindow.h"

namespace vantrell::platform {

class frmTooltip : public QWidget {
    Q_OBJECT
public:
    frmTooltip();
    ~frmTooltip() override;

    QString Text() const { return lblTip_->text(); }
    void SetText(const QString& sText);
    int Margin() const { return margin_; }
    void SetMargin(int sNum);
    QString ToolFont() const { return lblTip_->font().family(); }
    void SetToolFont(const QString& sFont);
    QColor ToolForeColor() const;
    void SetToolForeColor(const QColor& lColor);
    QColor ToolBackColor() const;
    void SetToolBackColor(const QColor& lColor);
    bool ToolFontBold() const { return lblTip_->font().bold(); }
    void SetToolFontBold(bool bBold);
    bool ToolFontItalic() const { return lblTip_->font().italic(); }
    void SetToolFontItalic(bool bItalic);
    int ToolFontSize() const { return lblTip_->font().pointSize(); }
    void SetToolFontSize(int nFont);

    // Nothing when visible already or without text; else placed at the cursor, pulled inside the
    // screen at the right and bottom edges, and shown on top without taking the focus.
    void ShowTip();
    void HideTip() { hide(); }
    // Left = cursor x - 2, top = cursor y + 18, sized to the text plus the margins.
    void UpdatePos();
    void DestroyTip() { hide(); }
    win::HWND Hwnd() const { return hosted_->Hwnd(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* lblTip_;
    int margin_ = 3;
    std::unique_ptr<ui::HostedWindow> hosted_;
};

}  // namespace vantrell::platform

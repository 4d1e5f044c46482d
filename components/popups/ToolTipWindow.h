#pragma once
// The tooltip controls of os/ drawn with Qt. A shown control gets a frameless window that stays
// on top and never takes the focus: a plain tip with a thin frame, or a rounded balloon whose stem
// points at the spot the tip hangs from; a title line in bold with its icon above the text; the
// control's colours.
#include <QWidget>
#include <map>
#include <memory>

#include "os/windows/CommCtrl.h"

namespace vantrell::popups {

class ToolTipWindow : public QWidget {
    Q_OBJECT
public:
    ToolTipWindow();
    void SetLook(const win::ToolTipLook& look);
    const win::ToolTipLook& Look() const { return look_; }
    // The size a tip needs, with the fonts it is drawn in.
    static QSize SizeFor(const win::ToolTipLook& look);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    win::ToolTipLook look_;
};

// Put in as the process's tooltip view by the program. It acts only on Qt's own thread.
class QtToolTipView : public win::ToolTipView {
public:
    ~QtToolTipView() override;
    win::SIZE Measure(const win::ToolTipLook& look) override;
    void Show(win::HWND tip, const win::ToolTipLook& look, const win::RECT& rect) override;
    void Hide(win::HWND tip) override;
    // The window of a shown tip, or nullptr.
    ToolTipWindow* Window(win::HWND tip) const;

private:
    std::map<win::HWND, std::unique_ptr<ToolTipWindow>> windows_;
};

}  // namespace vantrell::popups

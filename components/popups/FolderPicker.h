#pragma once
// The folder picker over the machine's folders, shown as Windows paths ("C:\Documents and
// Settings\..."), never the host's. It talks to the caller's callback as the shell's picker does:
// BFFM_INITIALIZED once shown, BFFM_SELCHANGED on every selection, and it takes
// BFFM_SETSELECTIONA and BFFM_SETSTATUSTEXTA sent to its window. It looks as the program's boxes
// do: no window manager's frame, a title bar of its own to drag it by, plain buttons.
#include <QDialog>
#include <QLabel>
#include <QTreeWidget>
#include <memory>

#include "components/qtui/HostedWindow.h"
#include "os/shell/ShellUi.h"

namespace vantrell::popups {

class FolderPicker : public QDialog {
    Q_OBJECT
public:
    explicit FolderPicker(const win::FolderPickerCall& call);
    ~FolderPicker() override;

    win::HWND Hwnd() const { return hosted_->Hwnd(); }
    // Opens the tree down to a folder and selects it; false when it is not a folder of the tree.
    bool Select(const std::string& windowsPath);
    // The selected folder's Windows path ("" when none).
    std::string Selected() const;
    QString Title() const { return windowTitle(); }
    QString StatusText() const { return status_->text(); }
    bool HasStatusLine() const { return !status_->isHidden(); }
    // The sub-folders of a folder of the tree, as the tree shows them.
    QStringList ChildNames(const std::string& windowsPath);

    // Runs the picker; the chosen folder, or nullopt when cancelled.
    std::optional<std::string> Run();

    // The picker that is open, or nullptr (automation and tests).
    static FolderPicker* Current();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Centred on the owner's window (the screen without one), within the screen.
    void CenterOnOwner();
    static win::LRESULT PickerWndProc(win::HWND hwnd, win::UINT msg, win::WPARAM wParam, win::LPARAM lParam);
    QTreeWidgetItem* AddFolder(QTreeWidgetItem* parent, const std::string& path, const QString& label);
    void Fill(QTreeWidgetItem* item);
    void Notify(win::UINT message, win::LPARAM lParam);

    win::FolderPickerCall call_;
    QTreeWidget* tree_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* status_ = nullptr;
    std::unique_ptr<ui::HostedWindow> hosted_;
};

// Message boxes and the folder picker on Qt, in place of the headless services.
class QtUiServices : public win::UiServices {
public:
    win::INT ShowMessageBox(const win::MessageBoxCall& call) override;
    std::optional<std::string> BrowseForFolder(const win::FolderPickerCall& call) override;
};

}  // namespace vantrell::popups

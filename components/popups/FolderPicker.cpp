/*
 * Builds a frameless modal dialog with a title label of its own, a folder tree and a status line,
 * then registers it as a hosted os/ window so that messages sent to its HWND reach PickerWndProc.
 * Each tree item stores its Windows path and whether its sub-folders have been listed yet. Fill
 * lists them on demand, either on expansion or while Select walks down a path. Run makes the
 * picker the current one, sends BFFM_INITIALIZED, runs the modal loop and gives back the selection
 * only on OK. QtUiServices builds message boxes and pickers on request.
 */
#include "components/popups/FolderPicker.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPointer>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <map>
#include <sstream>

#include "components/popups/OwnedWindow.h"
#include "components/qtui/ProductStyle.h"
#include "os/files/FileAttributes.h"
#include "os/files/FindFiles.h"
#include "os/shell/ItemIdList.h"
#include "os/machine/Paths.h"
#include "os/windows/Windows.h"

namespace vantrell::popups {

namespace {

// Item data roles: the folder's Windows path as a Latin-1 string, and a flag set once Fill has
// listed the item's children.
constexpr int kPathRole = Qt::UserRole;
constexpr int kFilledRole = Qt::UserRole + 1;
// The innermost running picker. Run saves the previous value and restores it, so nested pickers
// unwind in order.
FolderPicker* gCurrent = nullptr;

// "C:\" and "Temp" give "C:\Temp", while "C:\Temp" and "x" give "C:\Temp\x". An empty folder gives
// "\name".
std::string JoinPath(const std::string& folder, const std::string& name) {
    return !folder.empty() && folder.back() == '\\' ? folder + name : folder + "\\" + name;
}

// Only directory entries are kept, without "." and "..". When the search cannot start, the result
// is an empty list. Names are sorted without regard to case, so "apps" comes before "Data".
std::vector<std::string> SubFolders(const std::string& folder) {
    std::vector<std::string> names;
    win::WIN32_FIND_DATA data;
    const std::string pattern = JoinPath(folder, "*");
    win::HANDLE find = win::FindFirstFile(pattern.c_str(), &data);
    if (find == win::INVALID_HANDLE_VALUE) return names;
    do {
        const std::string name = data.cFileName;
        if ((data.dwFileAttributes & win::FILE_ATTRIBUTE_DIRECTORY) != 0 && name != "." && name != "..")
            names.push_back(name);
    } while (win::FindNextFile(find, &data));
    win::FindClose(find);
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return QString::fromLatin1(a.c_str()).compare(QString::fromLatin1(b.c_str()), Qt::CaseInsensitive) < 0;
    });
    return names;
}

// A whole-string comparison that ignores case only. Separators and trailing backslashes must
// already match.
bool SamePath(const std::string& a, const std::string& b) {
    return QString::fromLatin1(a.c_str()).compare(QString::fromLatin1(b.c_str()), Qt::CaseInsensitive) == 0;
}

}  // namespace

FolderPicker::FolderPicker(const win::FolderPickerCall& call) : call_(call) {
    // An empty title in the call falls back to this default. The title label below copies the
    // window title once.
    setWindowTitle(call.title.empty() ? QStringLiteral("Select A Directory") : QString::fromLatin1(call.title.c_str()));
    setModal(true);
    // Drawn as the program's boxes are, with its own title bar: a window manager's frame would
    // make it the one window unlike the others, and without one it would show no title at all.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setStyleSheet(ui::DialogStyle());
    resize(360, 420);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("boxFrame"));
    outer->addWidget(frame);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    title_ = new QLabel(windowTitle(), frame);
    title_->setObjectName(QStringLiteral("boxTitle"));
    title_->setFixedHeight(28);
    // Lets eventFilter turn a left press on the title label into a window drag.
    title_->installEventFilter(this);
    layout->addWidget(title_);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(12, 12, 12, 12);
    body->setSpacing(8);
    layout->addLayout(body);
    tree_ = new QTreeWidget(frame);
    tree_->setHeaderHidden(true);
    body->addWidget(tree_);
    status_ = new QLabel(frame);
    status_->setWordWrap(true);
    body->addWidget(status_);
    // The new-style picker has no status line.
    status_->setVisible((call.flags & win::BIF_NEWDIALOGSTYLE) == 0 && (call.flags & win::BIF_STATUSTEXT) != 0);
    // Plain buttons: a button box takes the desktop's stock icons where its style offers them.
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = new QPushButton(QStringLiteral("OK"), frame);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), frame);
    // As the default button, OK is the one Enter presses.
    ok->setDefault(true);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    body->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // The root: the given folder, or "My Computer" with the machine's drive.
    if (!call.root.empty()) {
        // A given root is labelled with its own path. AddFolder lists its children at once because
        // it is a top-level item.
        QTreeWidgetItem* root = AddFolder(nullptr, call.root, QString::fromLatin1(call.root.c_str()));
        root->setExpanded(true);
    } else {
        // Without a root there is one top-level item, the C: drive, expanded from the start.
        AddFolder(nullptr, "C:\\", QStringLiteral("Local Disk (C:)"))->setExpanded(true);
    }
    // Expanding an item lists its children. Fill returns early for items already listed, so
    // expanding again does not add duplicates.
    connect(tree_, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { Fill(item); });
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item == nullptr) return;
        // A fresh item list is built from the path for each change and freed as soon as the
        // callback returns, so the callback must not keep it.
        const std::string path = item->data(0, kPathRole).toString().toLatin1().toStdString();
        win::LPITEMIDLIST list = win::ILCreateFromPath(path.c_str());
        Notify(win::BFFM_SELCHANGED, reinterpret_cast<win::LPARAM>(list));
        win::ILFree(list);
    });
    // Created last. Until it exists, Notify sends nothing and Hwnd cannot be used.
    hosted_ = std::make_unique<ui::HostedWindow>(this, "VantrellFolderPicker", call.owner, "", &FolderPicker::PickerWndProc);
}

FolderPicker::~FolderPicker() {
    // Clears the global only if it still points here. Run normally restores it first.
    if (gCurrent == this) gCurrent = nullptr;
}

FolderPicker* FolderPicker::Current() { return gCurrent; }

QTreeWidgetItem* FolderPicker::AddFolder(QTreeWidgetItem* parent, const std::string& path, const QString& label) {
    auto* item = parent != nullptr ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree_);
    item->setText(0, label);
    item->setData(0, kPathRole, QString::fromLatin1(path.c_str()));
    item->setData(0, kFilledRole, false);
    item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    // Top-level items, and items added while the tree is showing, are listed at once. Others wait
    // for expansion. Children made by Fill do not pass through here.
    if (tree_->isVisible() || parent == nullptr) Fill(item);
    return item;
}

void FolderPicker::Fill(QTreeWidgetItem* item) {
    // The flag is set before scanning, so an empty or unreadable folder is scanned only once.
    if (item->data(0, kFilledRole).toBool()) return;
    item->setData(0, kFilledRole, true);
    const std::string path = item->data(0, kPathRole).toString().toLatin1().toStdString();
    const auto names = SubFolders(path);
    for (const std::string& name : names) {
        auto* child = new QTreeWidgetItem(item);
        child->setText(0, QString::fromLatin1(name.c_str()));
        child->setData(0, kPathRole, QString::fromLatin1(JoinPath(path, name).c_str()));
        child->setData(0, kFilledRole, false);
        child->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    }
    // Every item starts with an expand indicator. An item that turns out to have no sub-folders
    // loses it once listed.
    if (names.empty()) item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
}

// Selecting the folder is a side effect: it changes the current item and can send BFFM_SELCHANGED
// to the callback.
QStringList FolderPicker::ChildNames(const std::string& windowsPath) {
    QStringList names;
    if (!Select(windowsPath)) return names;
    QTreeWidgetItem* item = tree_->currentItem();
    Fill(item);
    for (int i = 0; i < item->childCount(); ++i) names << item->child(i)->text(0);
    return names;
}

bool FolderPicker::Select(const std::string& windowsPath) {
    const auto normal = win::NormalizeWindowsPath(windowsPath);
    // A path that cannot be normalized is rejected before the tree is searched.
    if (!normal) return false;
    const auto trimmed = [](std::string path) {
        // Drops one trailing backslash, except from a drive root of three characters: "C:\Temp\"
        // becomes "C:\Temp", but "C:\" stays.
        if (path.size() > 3 && path.back() == '\\') path.pop_back();
        return path;
    };
    const std::string target = trimmed(*normal);
    for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = tree_->topLevelItem(i);
        const std::string base = trimmed(item->data(0, kPathRole).toString().toLatin1().toStdString());
        if (target.size() < base.size() || !SamePath(target.substr(0, base.size()), base)) continue;
        std::string rest = target.substr(base.size());
        // Makes a prefix match end on a folder boundary. "C:\Temporary" against base "C:\Temp"
        // leaves "orary" and is skipped, while against base "C:\" the rest "Temporary" is accepted
        // because the base ends in a backslash.
        if (!rest.empty() && rest.front() != '\\' && base.back() != '\\') continue;
        // Down the tree one name at a time.
        std::stringstream names(rest);
        std::string name;
        while (std::getline(names, name, '\\')) {
            // Skips the empty piece produced by the leading backslash of the rest, and any doubled
            // separators.
            if (name.empty()) continue;
            Fill(item);
            QTreeWidgetItem* next = nullptr;
            for (int c = 0; c < item->childCount() && next == nullptr; ++c)
                if (SamePath(item->child(c)->text(0).toLatin1().toStdString(), name)) next = item->child(c);
            // A missing name fails the whole Select, but the folders expanded on the way down stay
            // expanded.
            if (next == nullptr) return false;
            item->setExpanded(true);
            item = next;
        }
        // If the item differs from the current one, currentItemChanged fires and the callback gets
        // BFFM_SELCHANGED.
        tree_->setCurrentItem(item);
        return true;
    }
    return false;
}

std::string FolderPicker::Selected() const {
    QTreeWidgetItem* item = tree_->currentItem();
    return item != nullptr ? item->data(0, kPathRole).toString().toLatin1().toStdString() : std::string();
}

void FolderPicker::Notify(win::UINT message, win::LPARAM lParam) {
    // The callback receives the picker's own HWND and the caller's callbackData with every
    // message.
    if (call_.callback != nullptr && hosted_ != nullptr) call_.callback(Hwnd(), message, lParam, call_.callbackData);
}

win::LRESULT FolderPicker::PickerWndProc(win::HWND hwnd, win::UINT msg, win::WPARAM wParam, win::LPARAM lParam) {
    // Null when the HWND is not a hosted window or its widget is not a FolderPicker. Such messages
    // go to the default hosted procedure.
    auto* picker = ui::HostedWindow::FromHwnd(hwnd) != nullptr
                       ? qobject_cast<FolderPicker*>(ui::HostedWindow::FromHwnd(hwnd)->Widget())
                       : nullptr;
    if (picker != nullptr && msg == win::BFFM_SETSELECTIONA && lParam != 0) {
        // wParam TRUE: a path; otherwise an item list.
        const char* path = wParam != 0 ? reinterpret_cast<const char*>(lParam)
                                       : win::ItemIdListPath(reinterpret_cast<win::LPCITEMIDLIST>(lParam));
        // The result tells the sender whether the folder was found in the tree.
        return picker->Select(path) ? win::TRUE : win::FALSE;
    }
    if (picker != nullptr && msg == win::BFFM_SETSTATUSTEXTA) {
        // A null lParam clears the text. The text is set even when the status line is hidden.
        picker->status_->setText(lParam != 0 ? QString::fromLatin1(reinterpret_cast<const char*>(lParam)) : QString());
        return 0;
    }
    return ui::HostedWindow::HostedWindowProc(hwnd, msg, wParam, lParam);
}

bool FolderPicker::eventFilter(QObject* watched, QEvent* event) {
    // The title bar drags the picker, as it drags a box.
    if (watched == title_ && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && hosted_ != nullptr) {
        // Sending a caption click to the window starts the same move a title bar gives. The press
        // is consumed so that the label does not see it.
        win::SendMessage(Hwnd(), win::WM_NCLBUTTONDOWN, win::HTCAPTION, 0);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Centres on the owner, then clamps to the screen, so a picker over an owner near the right edge
// is pulled back on screen.
void FolderPicker::CenterOnOwner() { move(Within(CenteredOn(call_.owner, size()), Screen()).topLeft()); }

std::optional<std::string> FolderPicker::Run() {
    FolderPicker* outer = gCurrent;
    gCurrent = this;
    // The window that had the keyboard gets it back once the picker is answered, by a click or by
    // a key.
    QPointer<QWidget> before(QApplication::activeWindow());
    CenterOnOwner();
    show();
    raise();
    activateWindow();
    // Sent after show, so a callback that answers with BFFM_SETSELECTIONA works on a visible tree,
    // where AddFolder also fills new items at once.
    Notify(win::BFFM_INITIALIZED, 0);
    const int result = exec();
    // Restored before the keyboard is handed back, so Current already names the outer picker.
    gCurrent = outer;
    GiveKeyboardBack(before, this);
    const std::string chosen = Selected();
    // Both Cancel and OK without a selection give nullopt.
    if (result != QDialog::Accepted || chosen.empty()) return std::nullopt;
    return chosen;
}

win::INT QtUiServices::ShowMessageBox(const win::MessageBoxCall& call) {
    QMessageBox box;
    box.setStyleSheet(ui::DialogStyle());
    box.setWindowTitle(QString::fromLatin1(call.caption.c_str()));
    box.setText(QString::fromLatin1(call.text.c_str()));
    std::map<QAbstractButton*, win::INT> codes;
    // Each button from the type's list is added with AcceptRole, so any click closes the box, and
    // it is mapped back to its ID code.
    for (win::INT code : win::MessageBoxButtons(call.type)) {
        static const std::map<win::INT, const char*> names = {{win::IDOK, "OK"},       {win::IDCANCEL, "Cancel"},
                                                               {win::IDABORT, "Abort"},  {win::IDRETRY, "Retry"},
                                                               {win::IDIGNORE, "Ignore"}, {win::IDYES, "Yes"},
                                                               {win::IDNO, "No"}};
        QPushButton* button = box.addButton(QString::fromLatin1(names.at(code)), QMessageBox::AcceptRole);
        codes[button] = code;
        if (code == win::DefaultMessageBoxButton(call.type)) box.setDefaultButton(button);
    }
    box.exec();
    const auto it = codes.find(box.clickedButton());
    // When no mapped button was clicked, the answer is the type's default button.
    return it != codes.end() ? it->second : win::DefaultMessageBoxButton(call.type);
}

std::optional<std::string> QtUiServices::BrowseForFolder(const win::FolderPickerCall& call) {
    // The picker exists only for this call. Current returns it only while Run is inside its loop.
    FolderPicker picker(call);
    return picker.Run();
}

}  // namespace vantrell::popups

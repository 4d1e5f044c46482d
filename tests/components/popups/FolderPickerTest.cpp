// The folder picker over a machine: Windows paths of the machine, never the host's, the caller's
// callback, and cancel.
#include "components/popups/FolderPicker.h"

#include <gtest/gtest.h>

#include <QTimer>
#include <cstdlib>
#include <filesystem>

#include "components/qtui/UiLoop.h"

#include "os/shell/ItemIdList.h"
#include "tests/support/QtTestApp.h"
#include "tests/support/TestMachine.h"

namespace vantrell::popups {
namespace {

class FolderPickerTest : public ::testing::Test {
protected:
    // The Qt test application is set up before each test, ahead of any picker widget.
    void SetUp() override { test::QtTestApp(); }
    // gtest makes a new fixture for each test, so files one test writes to this machine are not
    // seen by another.
    test::TestMachine machine;
};

TEST_F(FolderPickerTest, ShowsMachineFoldersAsWindowsPaths) {
    machine.WriteFile("C:\\Data\\Logs\\a.txt", "x");
    // A default call gives no root, title or flags, so the picker shows its stock title and lists
    // the top of drive C.
    FolderPicker picker(win::FolderPickerCall{});
    EXPECT_EQ(picker.Title(), "Select A Directory");
    const QStringList top = picker.ChildNames("C:\\");
    EXPECT_TRUE(top.contains("Documents and Settings"));
    EXPECT_TRUE(top.contains("Program Files"));
    EXPECT_TRUE(top.contains("Data"));
    EXPECT_FALSE(top.contains("drive_c"));
    // Matching ignores case, but Selected reports the folder's own spelling: "c:\\data\\LOGS"
    // becomes "C:\\Data\\Logs".
    ASSERT_TRUE(picker.Select("c:\\data\\LOGS"));
    EXPECT_EQ(picker.Selected(), "C:\\Data\\Logs");
    // A folder that does not exist on the machine and a host path are both refused.
    EXPECT_FALSE(picker.Select("C:\\Data\\Missing"));
    EXPECT_FALSE(picker.Select("/etc"));
    // A picture for a person to look at, under the build folder.
    picker.show();
    ui::WaitMs(50);
    // With VANTRELL_BUILD unset, pictures go under the working directory.
    const char* build = std::getenv("VANTRELL_BUILD");
    const std::filesystem::path snaps = std::filesystem::path(build != nullptr ? build : ".") / "snaps";
    std::filesystem::create_directories(snaps);
    EXPECT_TRUE(picker.grab().save(QString::fromStdString((snaps / "folder-picker.png").string()), "PNG"));
}

TEST_F(FolderPickerTest, RootFolderAndStatusLine) {
    machine.WriteFile("C:\\Root\\Inner\\x.txt", "x");
    win::FolderPickerCall call;
    call.root = "C:\\Root";
    call.title = "Choose the log folder";
    call.flags = win::BIF_RETURNONLYFSDIRS | win::BIF_STATUSTEXT;
    FolderPicker picker(call);
    EXPECT_EQ(picker.Title(), "Choose the log folder");
    EXPECT_TRUE(picker.HasStatusLine());
    // With a root, listing starts at it, and Select refuses anything outside it, such as
    // C:\\WINDOWS.
    EXPECT_EQ(picker.ChildNames("C:\\Root"), QStringList{"Inner"});
    EXPECT_FALSE(picker.Select("C:\\WINDOWS"));
    // Without BIF_STATUSTEXT there is no status line, even with BIF_NEWDIALOGSTYLE set.
    call.flags = win::BIF_RETURNONLYFSDIRS | win::BIF_NEWDIALOGSTYLE;
    EXPECT_FALSE(FolderPicker(call).HasStatusLine());
}

// Global, because the callback has no captures; the shell test clears it first.
std::vector<std::string> gCallbackSeen;
// On init it moves the selection to C:\\Program Files, and each selection change records the path
// and shows it as status text, so the status read later matches the selection.
win::INT Callback(win::HWND hwnd, win::UINT message, win::LPARAM lParam, win::LPARAM) {
    if (message == win::BFFM_INITIALIZED) {
        gCallbackSeen.push_back("init");
        win::SendMessage(hwnd, win::BFFM_SETSELECTIONA, win::TRUE, reinterpret_cast<win::LPARAM>("C:\\Program Files"));
    } else if (message == win::BFFM_SELCHANGED) {
        const std::string path = win::ItemIdListPath(reinterpret_cast<win::LPCITEMIDLIST>(lParam));
        gCallbackSeen.push_back(path);
        win::SendMessage(hwnd, win::BFFM_SETSTATUSTEXTA, 0, reinterpret_cast<win::LPARAM>(path.c_str()));
    }
    return 0;
}

TEST_F(FolderPickerTest, ThroughTheShellWithCallbackAcceptAndCancel) {
    // The picker runs through these Qt services; the previous ones are restored at the end.
    auto previous = win::SetUiServices(std::make_shared<QtUiServices>());
    gCallbackSeen.clear();
    QString status;
    // Queued before SHBrowseForFolder blocks, so it runs inside the picker's loop, after the
    // callback has set the selection.
    QTimer::singleShot(0, [&] {
        FolderPicker* picker = FolderPicker::Current();
        ASSERT_NE(picker, nullptr);
        status = picker->StatusText();
        picker->accept();
    });
    win::BROWSEINFO info;
    info.ulFlags = win::BIF_RETURNONLYFSDIRS | win::BIF_STATUSTEXT;
    info.lpfn = &Callback;
    // Returns once the picker is accepted or rejected; an accepted choice comes back as an item
    // list the caller frees with ILFree.
    win::LPITEMIDLIST chosen = win::SHBrowseForFolder(&info);
    ASSERT_NE(chosen, nullptr);
    EXPECT_STREQ(win::ItemIdListPath(chosen), "C:\\Program Files");
    win::ILFree(chosen);
    EXPECT_EQ(status, "C:\\Program Files");
    // At least the init entry and one selection change.
    ASSERT_GE(gCallbackSeen.size(), 2u);
    EXPECT_EQ(gCallbackSeen.front(), "init");

    // A rejected picker makes SHBrowseForFolder return null.
    QTimer::singleShot(0, [] { FolderPicker::Current()->reject(); });
    EXPECT_EQ(win::SHBrowseForFolder(&info), nullptr);
    win::SetUiServices(previous);
}

}  // namespace
}  // namespace vantrell::popups

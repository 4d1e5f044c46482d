/*
 * Runs the folder browser through the Qt UI services on a test machine. A zero-delay timer answers
 * the modal picker, and it only fires once the dialog's own loop is running. Accepting returns the
 * start folder, and cancelling returns an empty string.
 */
#include "program/platform/BrowseForFolder.h"

#include <gtest/gtest.h>

#include <QTimer>

#include "components/popups/FolderPicker.h"
#include "tests/support/QtTestApp.h"
#include "tests/support/TestMachine.h"

namespace vantrell::platform {
namespace {

TEST(BrowseForFolder, PickerStartsAtStartFolderCancelGivesEmpty) {
    test::QtTestApp();
    test::TestMachine machine;
    machine.WriteFile("C:\\Logs\\Old\\x.txt", "x");
    // The Qt services are swapped in for the picker, and the previous ones are put back at the
    // end.
    auto previous = win::SetUiServices(std::make_shared<popups::QtUiServices>());
    QString title, status;
    bool statusLine = false;
    QTimer::singleShot(0, [&] {
        popups::FolderPicker* picker = popups::FolderPicker::Current();
        ASSERT_NE(picker, nullptr);
        title = picker->Title();
        status = picker->StatusText();
        statusLine = picker->HasStatusLine();
        picker->accept();
    });
    // With an empty title the picker shows "Select A Directory", and its status line shows the
    // folder it starts in.
    EXPECT_EQ(ShowBrowseForFolder("", "C:\\Nowhere", "C:\\Logs\\Old", 0, false, false), "C:\\Logs\\Old");
    EXPECT_EQ(title, "Select A Directory");
    EXPECT_TRUE(statusLine);
    EXPECT_EQ(status, "C:\\Logs\\Old");

    QTimer::singleShot(0, [] { popups::FolderPicker::Current()->reject(); });
    EXPECT_EQ(ShowBrowseForFolder("Log folder", "C:\\Logs", "", 0, true, false), "");
    win::SetUiServices(previous);
}

}  // namespace
}  // namespace vantrell::platform

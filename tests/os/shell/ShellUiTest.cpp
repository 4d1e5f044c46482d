/*
 * Tests message boxes and the folder picker against a HeadlessUi installed with SetUiServices.
 * HeadlessUi answers from queued replies, or with the box's default button when none are queued,
 * and records every call with its answer. The fixture restores the previous services after each
 * test.
 */
#include "os/shell/ShellUi.h"

#include <gtest/gtest.h>


namespace {

using namespace win;

class ShellUiTest : public ::testing::Test {
protected:
    void SetUp() override { previous_ = SetUiServices(ui_); }
    void TearDown() override { SetUiServices(previous_); }

    std::shared_ptr<HeadlessUi> ui_ = std::make_shared<HeadlessUi>();
    std::shared_ptr<UiServices> previous_;
};

// The MB_DEFBUTTONn bits pick which of the box's buttons is the default answer. A default past the
// last button falls back to the first.
TEST_F(ShellUiTest, UnscriptedBoxesAnswerWithTheirDefaultButton) {
    struct Case {
        UINT type;
        INT answer;
    } cases[] = {
        {MB_OK | MB_ICONINFORMATION, IDOK},
        {MB_OKCANCEL, IDOK},
        {MB_YESNO | MB_ICONQUESTION, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
        {MB_RETRYCANCEL | MB_DEFBUTTON3, IDRETRY},  // no third button: the first
    };
    for (const auto& c : cases) EXPECT_EQ(MessageBox(0, "t", "c", c.type), c.answer) << c.type;
}

TEST_F(ShellUiTest, ScriptedAnswersAreGivenInOrderAndCallsRecorded) {
    ui_->QueueMessageBoxAnswer(IDNO);
    ui_->QueueMessageBoxAnswer(IDRETRY);  // not a button of a yes/no box
    ui_->QueueMessageBoxAnswer(IDCANCEL);
    EXPECT_EQ(MessageBoxA(7, "Delete it?", "Vantrell", MB_YESNO), IDNO);
    // Queued answers are taken in order. IDRETRY is not a button of a yes/no box, so the box gives
    // its default IDYES, and the next box takes IDCANCEL. Once the queue is empty, MB_OK gives
    // IDOK.
    EXPECT_EQ(MessageBox(7, "Again?", "Vantrell", MB_YESNO), IDYES);
    EXPECT_EQ(MessageBox(0, "Continue?", nullptr, MB_OKCANCEL), IDCANCEL);
    EXPECT_EQ(MessageBox(0, "Done", "Vantrell", MB_OK), IDOK);

    const auto calls = ui_->MessageBoxCalls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].owner, 7u);
    EXPECT_EQ(calls[0].text, "Delete it?");
    EXPECT_EQ(calls[0].caption, "Vantrell");
    EXPECT_EQ(calls[0].type, MB_YESNO);
    EXPECT_EQ(calls[1].answer, IDYES);
    EXPECT_EQ(calls[2].caption, "Error");  // Windows' caption when none is given
}

TEST_F(ShellUiTest, FolderPickerGivesTheChosenFolderOrNothing) {
    // The queued folder uses forward slashes, a lower-case drive and a doubled separator.
    // SHGetPathFromIDList gives it back with backslashes, an upper-case drive and one separator,
    // and the display name becomes the last part. std::nullopt stands for a cancelled picker,
    // which returns nullptr.
    ui_->QueueFolderAnswer("c:/program files//Vantrell");
    ui_->QueueFolderAnswer(std::nullopt);

    LPITEMIDLIST root = ILCreateFromPath("C:\\Documents and Settings");
    char name[MAX_PATH] = "unchanged";
    BROWSEINFO info;
    info.hwndOwner = 9;
    info.pidlRoot = root;
    info.pszDisplayName = name;
    info.lpszTitle = "Select A Directory";
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    LPITEMIDLIST chosen = SHBrowseForFolder(&info);
    ASSERT_NE(chosen, nullptr);
    char path[MAX_PATH];
    EXPECT_TRUE(SHGetPathFromIDList(chosen, path));
    EXPECT_STREQ(path, "C:\\program files\\Vantrell");
    EXPECT_STREQ(name, "Vantrell");
    ILFree(chosen);

    EXPECT_EQ(SHBrowseForFolder(&info), nullptr);
    ILFree(root);

    const auto calls = ui_->FolderPickerCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].owner, 9u);
    EXPECT_EQ(calls[0].title, "Select A Directory");
    EXPECT_EQ(calls[0].root, "C:\\Documents and Settings");
    EXPECT_EQ(calls[0].flags, BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE);
    EXPECT_FALSE(calls[1].answer);
    // Text that is not a Windows path gives no ID list, and a null list gives no path.
    EXPECT_EQ(ILCreateFromPath("not a path"), nullptr);
    EXPECT_FALSE(SHGetPathFromIDList(nullptr, path));
}

}  // namespace

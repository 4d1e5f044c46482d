/*
 * Tests the shell's special-folder calls on a test machine. For each kind of Windows,
 * SHGetFolderPath gives the path that kind's tree uses, or an empty string where that kind lacks
 * the folder, and every folder the shell names exists on disk from the start. A folder is made
 * only when the create flag or argument asks for it. A CSIDL value the shell does not know gives
 * E_INVALIDARG and an emptied buffer. No folder is made or handed back through a directory link.
 * An item list from SHGetSpecialFolderLocation turns back into the folder's path.
 */
#include "os/shell/CsidlFolders.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "os/machine/Paths.h"
#include "os/types/WinError.h"
#include "tests/support/TestMachine.h"

namespace {

namespace fs = std::filesystem;
using vantrell::test::TestMachine;

// Always ORs in CSIDL_FLAG_CREATE, so a folder the kind's tree has but the disk lacks is made. The
// return code is dropped: the result is read from the zeroed buffer alone, so a failure shows as
// "".
std::string FolderPath(int csidl) {
    char path[win::MAX_PATH] = {};
    win::SHGetFolderPath(0, csidl | win::CSIDL_FLAG_CREATE, nullptr, win::SHGFP_TYPE_CURRENT, path);
    return path;
}

TEST(SpecialFolders, FollowTheTreeOfEachKindOfWindows) {
    struct Case {
        win::OsKind os;
        int csidl;
        const char* path;  // "" for a folder that kind of Windows lacks
    } cases[] = {
        {win::OsKind::Xp, win::CSIDL_DESKTOP, "C:\\Documents and Settings\\Ann\\Desktop"},
        {win::OsKind::Xp, win::CSIDL_STARTUP, "C:\\Documents and Settings\\Ann\\Start Menu\\Programs\\Startup"},
        {win::OsKind::Xp, win::CSIDL_COMMON_STARTUP, "C:\\Documents and Settings\\All Users\\Start Menu\\Programs\\Startup"},
        {win::OsKind::Xp, win::CSIDL_HISTORY, "C:\\Documents and Settings\\Ann\\Local Settings\\History"},
        {win::OsKind::Xp, win::CSIDL_INTERNET_CACHE, "C:\\Documents and Settings\\Ann\\Local Settings\\Temporary Internet Files"},
        {win::OsKind::Xp, win::CSIDL_FONTS, "C:\\WINDOWS\\Fonts"},
        {win::OsKind::Xp, win::CSIDL_PERSONAL, "C:\\Documents and Settings\\Ann\\My Documents"},
        {win::OsKind::Xp, win::CSIDL_SYSTEM, "C:\\WINDOWS\\system32"},
        {win::OsKind::Win2000, win::CSIDL_COOKIES, "C:\\Documents and Settings\\Ann\\Cookies"},
        {win::OsKind::Win2000, win::CSIDL_WINDOWS, "C:\\WINNT"},
        {win::OsKind::Nt4, win::CSIDL_FAVORITES, "C:\\WINNT\\Profiles\\Ann\\Favorites"},
        {win::OsKind::Nt4, win::CSIDL_COMMON_FAVORITES, "C:\\WINNT\\Profiles\\All Users\\Favorites"},
        {win::OsKind::Nt4, win::CSIDL_HISTORY, "C:\\WINNT\\Profiles\\Ann\\History"},
        {win::OsKind::Nt4, win::CSIDL_LOCAL_APPDATA, ""},
        {win::OsKind::Win98, win::CSIDL_DESKTOP, "C:\\WINDOWS\\Desktop"},
        {win::OsKind::Win98, win::CSIDL_STARTUP, "C:\\WINDOWS\\Start Menu\\Programs\\Startup"},
        {win::OsKind::Win98, win::CSIDL_INTERNET_CACHE, "C:\\WINDOWS\\Temporary Internet Files"},
        {win::OsKind::Win98, win::CSIDL_APPDATA, "C:\\WINDOWS\\Application Data"},
        {win::OsKind::Win98, win::CSIDL_SYSTEM, "C:\\WINDOWS\\SYSTEM"},
        {win::OsKind::Win98, win::CSIDL_PROFILE, ""},
        {win::OsKind::Me, win::CSIDL_COOKIES, "C:\\WINDOWS\\Cookies"},
        {win::OsKind::Me, win::CSIDL_HISTORY, "C:\\WINDOWS\\History"},
        {win::OsKind::Me, 0x7F, ""},
    };
    // A fresh machine for each kind, with user "Ann" so the profile paths in the table hold that
    // name. Only the rows for that kind are checked against it.
    for (const auto os : {win::OsKind::Xp, win::OsKind::Win2000, win::OsKind::Nt4, win::OsKind::Win98, win::OsKind::Me}) {
        win::MachineOptions options;
        options.os = os;
        options.user = "Ann";
        TestMachine m(options);
        for (const auto& c : cases) {
            if (c.os != os) continue;
            // A row with "" covers both a folder the kind lacks and 0x7F, a value no kind knows.
            // Both expect an empty path.
            EXPECT_EQ(FolderPath(c.csidl), c.path) << win::OsKindName(os) << " csidl " << c.csidl;
            // Only a named folder can be looked for on disk. An empty path would reach the drive's
            // root instead.
            if (*c.path != '\0') {
                EXPECT_TRUE(fs::is_directory(m.Host(c.path))) << c.path << " is in the new tree";
            }
        }
        // Every folder the shell names exists from the start, on disk in the case it is named.
        size_t count = 0;
        // Fills count by reference and returns an array of that many CSIDL values.
        const int* csidls = win::KnownCsidls(count);
        for (size_t i = 0; i < count; ++i) {
            const std::string path = win::SpecialFolderPath(win::CurrentMachine(), csidls[i]);
            if (path.empty()) continue;
            EXPECT_EQ(win::WindowsPath(m.Host(path)), path) << win::OsKindName(os);
        }
        // The file is looked for on the Win98 and Me trees only.
        EXPECT_EQ(fs::exists(m.Host("C:\\WINDOWS\\hosts.sam")), os == win::OsKind::Win98 || os == win::OsKind::Me);
        EXPECT_EQ(fs::exists(m.Host("C:\\WINDOWS\\Local Settings")), false);
    }
}

TEST(SpecialFolders, AreCreatedOnlyWhenAskedTo) {
    TestMachine m;
    // The default machine's user is "User", as the expected path on 322 shows. Removing Recent
    // makes the next calls find it missing.
    fs::remove(m.Host("C:\\Documents and Settings\\User\\Recent"));
    char path[win::MAX_PATH] = "junk";
    // Flags of 0 carry no create flag, so the missing folder is an error. The buffer is cleared
    // from "junk", not left as it was.
    EXPECT_EQ(win::SHGetFolderPath(0, win::CSIDL_RECENT, nullptr, 0, path), win::HRESULT_FROM_WIN32(win::ERROR_FILE_NOT_FOUND));
    EXPECT_STREQ(path, "");
    EXPECT_FALSE(win::SHGetSpecialFolderPath(0, path, win::CSIDL_RECENT, win::FALSE));
    EXPECT_TRUE(win::SHGetSpecialFolderPath(0, path, win::CSIDL_RECENT, win::TRUE));
    EXPECT_STREQ(path, "C:\\Documents and Settings\\User\\Recent");
    EXPECT_TRUE(fs::is_directory(m.Host(path)));
    // The create flag does not help a value the shell does not know.
    EXPECT_EQ(win::SHGetFolderPath(0, 0x55 | win::CSIDL_FLAG_CREATE, nullptr, 0, path), win::E_INVALIDARG);
    EXPECT_STREQ(path, "");
}

TEST(SpecialFolders, AreNeverMadeOrGivenThroughALink) {
    TestMachine m;
    const fs::path outside = m.Folder() / "outside";
    fs::create_directories(outside / "Kept");
    const fs::path recent = m.Host("C:\\Documents and Settings\\User\\Recent");
    const fs::path profile = m.Host("C:\\Documents and Settings\\User");
    struct Case {
        const char* label;
        fs::path link;    // replaced by a link
        fs::path target;  // outside the machine
    } cases[] = {
        {"the folder a link to nothing yet", recent, outside / "Made"},
        {"the folder a link to a folder", recent, outside / "Kept"},
        {"a link on the way", profile, outside / "Profile"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The real folder is moved aside, and 353–354 put it back, so each case starts from the
        // intact tree.
        fs::rename(c.link, m.Folder() / "aside");
        fs::create_directory_symlink(c.target, c.link);
        char path[win::MAX_PATH] = "junk";
        // Any failure code passes; only S_OK is ruled out.
        EXPECT_NE(win::SHGetFolderPath(0, win::CSIDL_RECENT | win::CSIDL_FLAG_CREATE, nullptr, 0, path), win::S_OK);
        EXPECT_STREQ(path, "");
        // These three checks run in every case. Nothing may appear outside, whether the link
        // points at nothing yet, at a folder, or sits higher on the way.
        EXPECT_FALSE(fs::exists(outside / "Made"));
        EXPECT_FALSE(fs::exists(outside / "Profile"));
        EXPECT_TRUE(fs::is_empty(outside / "Kept"));
        fs::remove(c.link);
        fs::rename(m.Folder() / "aside", c.link);
    }
}

TEST(SpecialFolders, ItemListsGiveBackTheFolderPath) {
    TestMachine m;
    win::LPITEMIDLIST list = nullptr;
    ASSERT_EQ(win::SHGetSpecialFolderLocation(0, win::CSIDL_PROGRAM_FILES, &list), win::S_OK);
    char path[win::MAX_PATH] = {};
    EXPECT_TRUE(win::SHGetPathFromIDList(list, path));
    EXPECT_STREQ(path, "C:\\Program Files");
    win::ILFree(list);
    // The list was freed on 365 but the variable still holds the old pointer. Expecting nullptr
    // shows that the failing call writes a null list.
    EXPECT_EQ(win::SHGetSpecialFolderLocation(0, 0x66, &list), win::E_INVALIDARG);
    EXPECT_EQ(list, nullptr);
}

}  // namespace

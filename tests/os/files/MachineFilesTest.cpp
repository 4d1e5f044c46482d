#include "os/files/MachineFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "os/files/FileAttributes.h"
#include "os/files/FileHandles.h"
#include "os/files/FileSystemObject.h"
#include "os/files/Files.h"
#include "os/files/FindFiles.h"
#include "os/files/SafeWrite.h"
#include "os/processes/KernelObject.h"
#include "os/types/RuntimeError.h"
#include "os/types/WinError.h"
#include "tests/support/LinkExchanger.h"
#include "tests/support/TestMachine.h"

namespace {

namespace fs = std::filesystem;
using vantrell::test::TestMachine;

std::string ReadHost(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A machine with a folder C:\Data\y and a folder outside it, and links to the outside one: a
// folder link on the way and a file link at the end.
class MachineFilesTest : public ::testing::Test {
protected:
    MachineFilesTest() : outside(m.Folder() / "outside") {
        fs::create_directories(outside);
        for (const char* name : {"r.txt", "Scan Session.txt", "hosts"}) std::ofstream(outside / name) << "keep";
        m.WriteFile("C:\\Data\\y\\r.txt", "inside");
        fs::create_directory_symlink(outside, m.Host("C:\\Data\\Linked"));
        fs::create_symlink(outside / "r.txt", m.Host("C:\\Data\\y\\link.txt"));
    }
    // Every outside file as it was, and nothing new there.
    void ExpectOutsideIntact(const std::string& what) const {
        std::map<std::string, std::string> found;
        for (const auto& e : fs::directory_iterator(outside)) found[e.path().filename().string()] = ReadHost(e.path());
        EXPECT_EQ(found, (std::map<std::string, std::string>{{"hosts", "keep"}, {"r.txt", "keep"},
                                                              {"Scan Session.txt", "keep"}}))
            << what;
    }

    TestMachine m;
    const fs::path outside;
};

// Each way onto the machine's files, by names refused and allowed side by side: any spelling of a
// real file is reached; a link at the end or on the way, or a place off drive C:, is refused with
// the error the layer gives such a refusal, and nothing outside is touched.
TEST_F(MachineFilesTest, ALinkAnywhereOnThePathIsRefusedInEverySpelling) {
    struct Case {
        const char* path;
        win::DWORD error;  // 0: reached
    };
    const Case cases[] = {
        {"C:\\Data\\y\\r.txt", 0},
        {"c:\\DATA\\Y\\R.TXT", 0},
        {"C:/Data/y//r.txt", 0},
        {"C:\\Data\\.\\y\\..\\y\\r.txt", 0},
        {"C:\\Data\\y\\link.txt", win::ERROR_ACCESS_DENIED},
        {"c:\\data\\Y\\LINK.TXT", win::ERROR_ACCESS_DENIED},
        {"C:\\Data\\Linked\\r.txt", win::ERROR_ACCESS_DENIED},
        {"C:\\data\\linked\\R.txt", win::ERROR_ACCESS_DENIED},
        {"C:\\Data\\Linked\\..\\Linked\\r.txt", win::ERROR_ACCESS_DENIED},
        {"C:\\Data\\y\\missing.txt", win::ERROR_FILE_NOT_FOUND},
        {"C:\\Data\\none\\r.txt", win::ERROR_PATH_NOT_FOUND},
        {"C:\\Data\\y\\r.txt\\x", win::ERROR_PATH_NOT_FOUND},
        {"D:\\Data\\y\\r.txt", win::ERROR_PATH_NOT_FOUND},
        {"C:\\Data\\y\\a|b", win::ERROR_INVALID_NAME},
    };
    for (const Case& c : cases) {
        win::SetLastError(0);
        const win::FileDescriptor read(win::OpenMachineFile(c.path, O_RDONLY));
        EXPECT_EQ(read.Get() >= 0, c.error == 0) << c.path;
        EXPECT_EQ(win::GetLastError(), c.error) << c.path;
        struct stat info {};
        EXPECT_EQ(win::StatMachineFile(c.path, info), c.error == 0) << c.path;
        EXPECT_EQ(win::GetLastError(), c.error) << c.path;
        if (c.error == win::ERROR_FILE_NOT_FOUND) continue;
        const win::FileDescriptor append(win::OpenMachineFile(c.path, O_WRONLY | O_APPEND | O_CREAT));
        EXPECT_EQ(append.Get() >= 0, c.error == 0) << c.path;
        if (append.Get() >= 0) {
            EXPECT_EQ(::write(append.Get(), "+", 1), 1);
        }
        win::MachineFileReplacement replacement(c.path);
        EXPECT_EQ(replacement.Fd() >= 0, c.error == 0) << c.path;
        if (replacement.Fd() < 0) {
            EXPECT_EQ(win::GetLastError(), c.error) << c.path;
        }
        if (c.error != win::ERROR_INVALID_NAME && c.error != win::ERROR_PATH_NOT_FOUND) {
            EXPECT_FALSE(win::CreateMachineFolders(std::string(c.path) + "\\made")) << c.path;
        }
    }
    EXPECT_EQ(ReadHost(m.Host("C:\\Data\\y\\r.txt")), "inside++++");
    ExpectOutsideIntact("after the table");
    EXPECT_TRUE(fs::is_symlink(m.Host("C:\\Data\\y\\link.txt")));

    // A replacement is put in place in the folder it was begun in, keeping the case on disk.
    win::MachineFileReplacement replacement("c:\\data\\Y\\R.txt");
    ASSERT_GE(replacement.Fd(), 0);
    ASSERT_EQ(::write(replacement.Fd(), "new", 3), 3);
    ASSERT_TRUE(replacement.Commit());
    EXPECT_EQ(ReadHost(m.Host("C:\\Data\\y\\r.txt")), "new");
    ASSERT_TRUE(win::CreateMachineFolders("C:\\Data\\y\\a\\b"));
    EXPECT_TRUE(fs::is_directory(m.Host("C:\\Data\\y\\a\\b")));
}

// A link on the way is one refusal, whichever call walks the road: each public opener, given a path
// through the folder link (as written, by case, and through the link's own name ending a folder to
// list), fails with ERROR_ACCESS_DENIED and touches nothing outside.
TEST_F(MachineFilesTest, ALinkOnTheWayGivesTheSameErrorThroughEveryOpener) {
    const std::string kept = "C:\\Data\\y\\r.txt";
    const struct {
        const char* call;
        std::function<bool(const std::string&)> open;  // true: the call succeeded
    } openers[] = {
        {"CreateFile read", [](const std::string& p) {
             const win::HANDLE h = win::CreateFile(p.c_str(), win::GENERIC_READ, 0, nullptr, win::OPEN_EXISTING, 0, nullptr);
             return h != win::INVALID_HANDLE_VALUE && win::CloseHandle(h);
         }},
        {"CreateFile create", [](const std::string& p) {
             const win::HANDLE h = win::CreateFile(p.c_str(), win::GENERIC_WRITE, 0, nullptr, win::CREATE_ALWAYS, 0, nullptr);
             return h != win::INVALID_HANDLE_VALUE && win::CloseHandle(h);
         }},
        {"ReadWholeFile", [](const std::string& p) {
             std::string content;
             return win::ReadWholeFile(p.c_str(), content, 100) != win::FALSE;
         }},
        {"GetFileAttributes", [](const std::string& p) { return win::GetFileAttributes(p.c_str()) != win::INVALID_FILE_ATTRIBUTES; }},
        {"SetFileAttributes", [](const std::string& p) { return win::SetFileAttributes(p.c_str(), win::FILE_ATTRIBUTE_HIDDEN) != win::FALSE; }},
        {"DeleteFile", [](const std::string& p) { return win::DeleteFile(p.c_str()) != win::FALSE; }},
        {"MoveFile from", [](const std::string& p) { return win::MoveFile(p.c_str(), "C:\\Data\\y\\moved.txt") != win::FALSE; }},
        {"MoveFile to", [&](const std::string& p) { return win::MoveFile(kept.c_str(), (p + ".new").c_str()) != win::FALSE; }},
        {"CopyFile from", [](const std::string& p) { return win::CopyFile(p.c_str(), "C:\\Data\\y\\copy.txt", win::FALSE) != win::FALSE; }},
        {"CopyFile to", [&](const std::string& p) { return win::CopyFile(kept.c_str(), (p + ".new").c_str(), win::FALSE) != win::FALSE; }},
        {"CreateDirectory", [](const std::string& p) { return win::CreateDirectory((p + ".dir").c_str(), nullptr) != win::FALSE; }},
        {"GetLongPathName", [](const std::string& p) {
             char out[260];
             return win::GetLongPathName(p.c_str(), out, sizeof out) != 0;
         }},
        {"GetShortPathName", [](const std::string& p) {
             char out[260];
             return win::GetShortPathName(p.c_str(), out, sizeof out) != 0;
         }},
        {"FindFirstFile", [](const std::string& p) {
             win::WIN32_FIND_DATA data;
             const win::HANDLE h = win::FindFirstFile(p.c_str(), &data);
             return h != win::INVALID_HANDLE_VALUE && win::FindClose(h);
         }},
        {"OpenMachineFile", [](const std::string& p) { return win::FileDescriptor(win::OpenMachineFile(p, O_RDONLY)).Get() >= 0; }},
        {"OpenMachineFile create", [](const std::string& p) {
             return win::FileDescriptor(win::OpenMachineFile(p + ".new", O_WRONLY | O_CREAT)).Get() >= 0;
         }},
        {"StatMachineFile", [](const std::string& p) {
             struct stat info {};
             return win::StatMachineFile(p, info);
         }},
        {"MachineFileReplacement", [](const std::string& p) { return win::MachineFileReplacement(p).Fd() >= 0; }},
        {"CreateMachineFolders", [](const std::string& p) { return win::CreateMachineFolders(p + ".dir"); }},
    };
    for (const char* path : {"C:\\Data\\Linked\\r.txt", "c:\\DATA\\linked\\R.TXT", "C:\\Data\\Linked\\*"}) {
        for (const auto& o : openers) {
            // A pattern is for the listing alone.
            if (std::string_view(path).ends_with('*') && std::string_view(o.call) != "FindFirstFile") continue;
            win::SetLastError(0);
            EXPECT_FALSE(o.open(path)) << o.call << " " << path;
            EXPECT_EQ(win::GetLastError(), win::ERROR_ACCESS_DENIED) << o.call << " " << path;
        }
    }
    ExpectOutsideIntact("after every opener");
    EXPECT_EQ(ReadHost(m.Host(kept)), "inside");
}

// A folder is held open only when reached without a link, in any spelling; held, everything done in
// it by name (list, open, put in place, remove, lock) stays in that very folder after a link took
// its place, and a link in it is never followed.
TEST_F(MachineFilesTest, AHeldFolderKeepsItsNamesInItselfWhenALinkTakesItsPlace) {
    const struct {
        const char* path;
        win::DWORD error;  // 0: held
    } cases[] = {
        {"C:\\Data\\y", 0},
        {"c:\\DATA\\Y\\", 0},
        {"C:/Data/./y", 0},
        {"C:\\", 0},
        {"C:\\Data\\Linked", win::ERROR_ACCESS_DENIED},
        {"c:\\data\\LINKED\\", win::ERROR_ACCESS_DENIED},
        {"C:\\Data\\y\\r.txt", win::ERROR_ACCESS_DENIED},
        {"C:\\Data\\none", win::ERROR_PATH_NOT_FOUND},
        {"D:\\Data", win::ERROR_PATH_NOT_FOUND},
    };
    for (const auto& c : cases) {
        win::SetLastError(0);
        const win::MachineFolder folder(c.path);
        EXPECT_EQ(folder.IsOpen(), c.error == 0) << c.path;
        EXPECT_EQ(win::GetLastError(), c.error) << c.path;
    }
    const win::MachineFolder data("C:\\Data");
    win::SetLastError(0);
    EXPECT_FALSE(data.Folder("Linked").IsOpen());
    EXPECT_EQ(win::GetLastError(), win::ERROR_ACCESS_DENIED);
    EXPECT_TRUE(data.Folder("y").IsOpen());

    win::MachineFolder folder("C:\\Data\\y");
    ASSERT_TRUE(folder.IsOpen());
    // The folder moves away and a link to the outside folder takes its place.
    fs::rename(m.Host("C:\\Data\\y"), m.Host("C:\\Data\\moved"));
    fs::create_directory_symlink(outside, m.Host("C:\\Data\\y"));
    EXPECT_FALSE(win::MachineFolder("C:\\Data\\y").IsOpen());

    std::vector<std::string> names;
    for (const auto& entry : folder.List()) names.push_back(entry.name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"link.txt", "r.txt"}));
    struct stat info {};
    ASSERT_TRUE(folder.Stat("link.txt", info));
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    {
        const win::FileDescriptor read(folder.OpenFile("r.txt", O_RDONLY));
        ASSERT_GE(read.Get(), 0);
        char buffer[16] = {};
        EXPECT_EQ(::read(read.Get(), buffer, sizeof buffer), 6);
        EXPECT_EQ(std::string(buffer), "inside");
    }
    win::SetLastError(0);
    EXPECT_LT(folder.OpenFile("link.txt", O_WRONLY | O_APPEND), 0);
    EXPECT_EQ(win::GetLastError(), win::ERROR_ACCESS_DENIED);
    {
        win::MachineFileReplacement replacement(folder, "r.txt", ".tag");
        ASSERT_GE(replacement.Fd(), 0);
        ASSERT_EQ(::write(replacement.Fd(), "new", 3), 3);
        // Named as told, in the folder held.
        bool named = false;
        for (const auto& e : fs::directory_iterator(m.Host("C:\\Data\\moved")))
            named = named || e.path().filename().string().starts_with(".r.txt.tag.tmp-");
        EXPECT_TRUE(named);
        ASSERT_TRUE(replacement.Commit());
        win::SetLastError(0);
        EXPECT_LT(win::MachineFileReplacement(folder, "link.txt").Fd(), 0);
        EXPECT_EQ(win::GetLastError(), win::ERROR_ACCESS_DENIED);
    }
    EXPECT_EQ(ReadHost(m.Host("C:\\Data\\moved\\r.txt")), "new");
    EXPECT_TRUE(folder.RemoveFile("link.txt"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(m.Host("C:\\Data\\moved\\link.txt"))));
    EXPECT_TRUE(folder.Sync());

    // A lock holds on the folder itself; a descriptor of its own is its own lock.
    ASSERT_TRUE(folder.Lock(false));
    EXPECT_FALSE(folder.Reopen().Lock(true));
    EXPECT_FALSE(win::MachineFolder("C:\\Data\\moved").Lock(false));
    folder = win::MachineFolder();
    EXPECT_TRUE(win::MachineFolder("C:\\Data\\moved").Lock(false));
    ExpectOutsideIntact("after the held folder's calls");
}

// A folder held open opens its files by the names a listing gives as OpenMachineFile opens them by
// path: the same file, the same refusals (a link, a pipe, a folder), a name gone or under another
// case looked for as ever; a folder reached through a link is not held and refuses every file.
TEST_F(MachineFilesTest, AFolderHeldOpenOpensItsFilesAsThePathWouldOpenThem) {
    ASSERT_EQ(::mkfifo(m.Host("C:\\Data\\y\\pipe.dll").c_str(), 0600), 0);
    m.WriteFile("C:\\Data\\y\\sub\\inner.txt", "below");
    std::ofstream(m.Host("C:\\Data\\y") / "dots.") << "dots";
    struct Case {
        const char* folder;
        const char* name;
        const char* content;  // null: refused
        win::DWORD error;
    };
    const Case cases[] = {
        {"C:\\Data\\y", "r.txt", "inside", 0},
        {"c:\\data\\Y\\", "R.TXT", "inside", 0},
        {"C:\\Data\\y", "link.txt", nullptr, win::ERROR_ACCESS_DENIED},
        {"C:\\Data\\y", "pipe.dll", nullptr, win::ERROR_ACCESS_DENIED},
        {"C:\\Data\\y", "sub", nullptr, win::ERROR_ACCESS_DENIED},
        {"C:\\Data\\y", "missing.txt", nullptr, win::ERROR_FILE_NOT_FOUND},
        {"C:\\Data\\y", "dots.", "dots", 0},
        {"C:\\Data\\y", "sub\\inner.txt", "below", 0},
        {"C:\\Data\\Linked", "r.txt", nullptr, win::ERROR_ACCESS_DENIED},
        {"C:\\Data\\none", "r.txt", nullptr, win::ERROR_PATH_NOT_FOUND},
    };
    // Told the listing found a plain file there, it opens without looking first, and still gives
    // what the path gives whatever took the name's place since.
    for (const bool listedPlain : {false, true}) {
    for (const Case& c : cases) {
        const std::string path = std::string(c.folder) + (std::string(c.folder).back() == '\\' ? "" : "\\") + c.name;
        SCOPED_TRACE(listedPlain ? "listed as a plain file" : "not said");
        win::SetLastError(0);
        const win::FileDescriptor byPath(win::OpenMachineFile(path, O_RDONLY));
        const win::DWORD pathError = win::GetLastError();
        const win::MachineFolder folder(c.folder);
        win::SetLastError(0);
        struct stat info {};
        const win::FileDescriptor held(folder.OpenListedFile(c.name, O_RDONLY, &info, listedPlain));
        EXPECT_EQ(win::GetLastError(), c.error) << path;
        EXPECT_EQ(pathError, c.error) << path;
        EXPECT_EQ(held.Get() >= 0, c.content != nullptr) << path;
        EXPECT_EQ(byPath.Get() >= 0, c.content != nullptr) << path;
        if (held.Get() < 0 || c.content == nullptr) continue;
        std::string got(64, '\0');
        const ssize_t n = ::read(held.Get(), got.data(), got.size());
        got.resize(n > 0 ? static_cast<size_t>(n) : 0);
        EXPECT_EQ(got, c.content) << path;
        EXPECT_EQ(info.st_size, static_cast<off_t>(got.size())) << path;
        EXPECT_EQ((::fcntl(held.Get(), F_GETFL) & O_NONBLOCK) != 0, false) << path;
    }
    }
    EXPECT_FALSE(win::MachineFolder("C:\\Data\\Linked").IsOpen());
    EXPECT_TRUE(win::MachineFolder("C:\\").IsOpen());
    ExpectOutsideIntact("after the held folders");
}

// Rounds of each operation while the folder is exchanged with a link: fewer under the sanitizers.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kRaceRounds = 15;
#else
constexpr int kRaceRounds = 40;
#endif

// Every way the machine's files are written, appended, copied and deleted, run over and over on a
// file of C:\Data\y while another thread keeps exchanging that folder with a link to a folder
// outside: each call either works on the folder really there or is refused; nothing outside is
// ever written, replaced or deleted.
TEST_F(MachineFilesTest, AFolderExchangedWithALinkLeadsNoWriteOutside) {
    const win::FileSystemObject fso;
    const auto quietly = [](const std::function<void()>& step) {
        try {
            step();
        } catch (const win::RuntimeError&) {
            // Refused: the link stood there.
        }
    };
    struct Operation {
        const char* name;
        std::function<void()> run;
    };
    const std::vector<Operation> operations = {
        {"append",
         [&] {
             quietly([&] {
                 win::TextStream log = fso.OpenTextFile("C:\\Data\\y\\Scan Session.txt", win::ForAppending, true);
                 log.WriteLine("line");
                 log.Close();
             });
         }},
        {"rewrite",
         [&] {
             quietly([&] {
                 win::TextStream text = fso.OpenTextFile("C:\\Data\\y\\r.txt", win::ForWriting, true);
                 text.Write("bad");
                 text.Close();
             });
         }},
        {"write whole",
         [&] {
             std::error_code ec;
             win::WriteWholeFile("C:\\Data\\y\\hosts", "bad", ec);
         }},
        {"copy",
         [&] {
             m.WriteFile("C:\\Data\\source.txt", "bad");
             quietly([&] { fso.CopyFile("C:\\Data\\source.txt", "C:\\Data\\y\\r.txt", true); });
         }},
        {"delete",
         [&] {
             std::error_code ec;
             win::WriteWholeFile("C:\\Data\\y\\r.txt", "bad", ec);
             quietly([&] { fso.DeleteFile("C:\\Data\\y\\r.txt", true); });
         }},
        {"replace",
         [&] {
             win::MachineFileReplacement replacement("C:\\Data\\y\\r.txt");
             if (replacement.Fd() >= 0 && ::write(replacement.Fd(), "bad", 3) == 3) replacement.Commit();
         }},
    };
    for (const Operation& operation : operations) {
        vantrell::test::LinkExchanger exchanger(m.Host("C:\\Data\\y"), outside);
        for (int round = 0; round < kRaceRounds; ++round) operation.run();
        exchanger.Stop();
        EXPECT_GT(exchanger.Swaps(), 0) << operation.name;
        ExpectOutsideIntact(operation.name);
    }
}

// A folder made by its exact name stands beside one of another spelling; a new file put in place
// only while its name is free never replaces what came meanwhile, with either kind of temporary.
TEST(MachineFolderExactTest, MakesTheExactNameBesideATwinAndNeverReplacesWhatCameMeanwhile) {
    TestMachine m;
    const fs::path apps = m.Host("C:\\") / "Apps";
    fs::create_directories(apps / "keynote");
    const win::MachineFolder folder("C:\\Apps");
    ASSERT_TRUE(folder.IsOpen());
    const win::MachineFolder made = folder.MakeFolder("KeyNote");
    ASSERT_TRUE(made.IsOpen());
    EXPECT_TRUE(fs::is_directory(apps / "KeyNote"));
    EXPECT_TRUE(folder.MakeFolder("KeyNote").IsOpen()) << "one already there is taken as it is";
    std::ofstream(apps / "file") << "user";
    EXPECT_FALSE(folder.MakeFolder("file").IsOpen());
    for (const std::string tag : {"", ".tag"}) {
        SCOPED_TRACE("temporary tag [" + tag + "]");
        const std::string name = "KN" + tag + ".exe";
        win::MachineFileReplacement replacement(made, name, tag);
        ASSERT_GE(replacement.Fd(), 0);
        EXPECT_FALSE(replacement.Exists());
        ASSERT_EQ(::write(replacement.Fd(), "threat", 6), 6);
        std::ofstream(apps / "KeyNote" / name) << "came meanwhile";
        win::SetLastError(0);
        EXPECT_FALSE(replacement.CommitNew());
        EXPECT_EQ(win::GetLastError(), win::ERROR_FILE_EXISTS);
        EXPECT_EQ(ReadHost(apps / "KeyNote" / name), "came meanwhile");
        fs::remove(apps / "KeyNote" / name);
        win::MachineFileReplacement again(made, name, tag);
        ASSERT_EQ(::write(again.Fd(), "threat", 6), 6);
        EXPECT_TRUE(again.CommitNew());
        EXPECT_EQ(ReadHost(apps / "KeyNote" / name), "threat");
    }
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(apps / "KeyNote")) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"KN.exe", "KN.tag.exe"})) << "no temporary left";
    EXPECT_TRUE(fs::is_empty(apps / "keynote"));
}

}  // namespace

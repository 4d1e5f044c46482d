// How each kind of found item is removed and quarantined, and what removal refuses.
#include "program/scan/FindingForms.h"

#include <gtest/gtest.h>

#include "common/modFileFolder.h"
#include "program/modules/modMain.h"
#include "tests/support/TestMachine.h"

namespace vantrell::scan {
void PrintTo(const RemovalStep& s, std::ostream* os) {
    *os << s.op << " [" << s.path << "] [" << s.name << "] [" << s.caption << "] " << s.pump;
}
void PrintTo(const BackupStep& s, std::ostream* os) {
    *os << s.op << " [" << s.path << "] [" << s.name << "] [" << s.caption << "]";
}
}  // namespace vantrell::scan

namespace {

using namespace vantrell::scan;
using R = RemovalStep;
using B = BackupStep;

class FindingFormsTest : public ::testing::Test {
protected:
    void SetUp() override {
        modFileFolder::Program::InitDirPaths();
        guard = ProductRemovalGuard();
    }
    RemovalStep Step(const std::string& kind, const std::string& item) { return RemovalStepOf(kind, item, guard); }
    vantrell::test::TestMachine m;
    RemovalGuard guard = ProductRemovalGuard();
};

const std::string k14 = "\x0e";

TEST_F(FindingFormsTest, RemovalTakesEachKindApartAsItsItemIsWritten) {
    const struct {
        const char* kind;
        std::string item;
        RemovalStep step;
    } cases[] = {
        {"File", "a.exe|#|C:\\Dir\\a.exe", {R::File, "C:\\Dir\\a.exe", "", "C:\\Dir\\a.exe", true}},
        {"File", "%WIN%\\a.exe", {R::File, "C:\\WINDOWS\\A.EXE", "", "C:\\WINDOWS\\A.EXE", true}},
        // The size-and-digest entry: expanded, then cut at the first bar.
        {"File", "%WIN%\\b.exe|36|f6138", {R::File, "C:\\WINDOWS\\B.EXE", "", "C:\\WINDOWS\\B.EXE", true}},
        {"File", "C:\\a.exe|36|f6138", {R::File, "C:\\a.exe", "", "C:\\a.exe", true}},
        {"Cookie", "x|#|C:\\Cookies\\u@x[1].txt", {R::File, "C:\\Cookies\\u@x[1].txt", "", "C:\\Cookies\\u@x[1].txt", true}},
        {"Folder", "BPal|#|C:\\Program Files\\BPal", {R::Folder, "C:\\Program Files\\BPal", "", "C:\\Program Files\\BPal", true}},
        {"Registry String", "t|#|HKEY_LOCAL_MACHINE\\Software\\A|#|V",
         {R::Value, "HKEY_LOCAL_MACHINE\\Software\\A", "V", "HKEY_LOCAL_MACHINE\\Software\\A=V", false}},
        {"Registry String", "t|#|HKEY_LOCAL_MACHINE\\Software\\A|#|",
         {R::Key, "HKEY_LOCAL_MACHINE\\Software\\A", "", "HKEY_LOCAL_MACHINE\\Software\\A", false}},
        {"Registry String", "t|#||#|", {}},
        {"Registry String", "t|#|HKEY_LOCAL_MACHINE\\Software\\A", {}},
        {"Registry Value", "HKEY_CURRENT_USER\\Software\\A" + k14 + "V",
         {R::Value, "HKEY_CURRENT_USER\\Software\\A", "V", "HKEY_CURRENT_USER\\Software\\A=V", true}},
        {"Registry Value", "HKEY_CURRENT_USER\\Software\\A", {}},
        {"Registry Default Value", "HKEY_CURRENT_USER\\Software\\A" + k14 + "Run" + k14 + "bpal.exe",
         {R::Value, "HKEY_CURRENT_USER\\Software\\A", "Run", "HKEY_CURRENT_USER\\Software\\A=Run", true}},
        {"Registry Key", "HKEY_CURRENT_USER\\Software\\A", {R::Key, "HKEY_CURRENT_USER\\Software\\A", "", "HKEY_CURRENT_USER\\Software\\A", true}},
        {"Memory", "p.exe|#|C:\\p.exe|#|1234", {R::File, "C:\\p.exe", "", "C:\\p.exe", false}},
        {"Memory", "p.exe", {}},
        // A hosts entry: the line the definitions name, or the line found after the marker.
        {"BadHosts", "127.0.0.1 x", {R::HostsLine, "", "127.0.0.1 x", "127.0.0.1 x", true}},
        {"BadHosts", "  127.0.0.1\tx  ", {R::HostsLine, "", "127.0.0.1\tx", "127.0.0.1\tx", true}},
        {"BadHosts", "x|#|0.0.0.0 x.example", {R::HostsLine, "", "0.0.0.0 x.example", "0.0.0.0 x.example", true}},
        {"ActiveX", "{CLSID}", {R::NotHandled, "", "", "", false}},
        {"Phishing", "x.example", {R::NotHandled, "", "", "", false}},
        {"File", "", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(Step(c.kind, c.item), c.step) << c.kind << " " << c.item;
}

TEST_F(FindingFormsTest, RemovalRefusesProtectedPlacesAndPathsThatAreNotPlain) {
    const struct {
        const char* kind;
        std::string item;
    } refused[] = {
        {"File", "x|#|C:\\"},
        {"Folder", "x|#|C:\\WINDOWS"},
        {"Folder", "%WIN%"},
        {"Folder", "x|#|c:\\windows\\system32\\"},
        {"Folder", "x|#|C:\\Program Files"},
        {"Folder", "x|#|C:\\Documents and Settings"},
        {"Folder", "x|#|C:\\Documents and Settings\\User"},
        {"Folder", "x|#|C:\\Documents and Settings\\All Users"},
        {"Folder", "x|#|C:\\Program Files\\Vantrell"},
        {"File", "x|#|C:\\Program Files\\Vantrell\\Engine.dll"},
        {"File", "x|#|C:\\Dir\\..\\WINDOWS\\a.exe"},
        {"File", "%NOSUCH%\\a.exe"},
        {"File", "x|#|relative\\a.exe"},
        {"File", "x|#|C:\\a\x01.exe"},
        {"File", "x|#|C:\\" + std::string(300, 'a')},
        {"Registry Key", "HKEY_LOCAL_MACHINE"},
        {"Registry Key", "HKEY_LOCAL_MACHINE\\SOFTWARE"},
        {"Registry Key", "HKEY_CURRENT_USER\\Software\\"},
        {"Registry Key", "NOTAROOT\\Software\\A"},
        {"Registry Value", "HKEY_CURRENT_USER\\Software" + k14 + "V"},
        {"Registry String", "t|#|HKEY_CURRENT_USER|#|"},
        {"BadHosts", "   "},
        {"BadHosts", "x|#|"},
        {"BadHosts", "127.0.0.1 a\r\n127.0.0.1 b"},
    };
    for (const auto& c : refused) EXPECT_EQ(Step(c.kind, c.item).op, R::Refused) << c.kind << " " << c.item;
    EXPECT_FALSE(guard.FolderRefusal("C:\\Program Files\\BPal"));
    EXPECT_FALSE(guard.FileRefusal("C:\\Documents and Settings\\User\\Desktop\\a.txt"));
    EXPECT_FALSE(guard.KeyRefusal("HKEY_CURRENT_USER\\Software\\Vantrell Test Threat"));
}

TEST_F(FindingFormsTest, QuarantineTakesTheSameItemsWithTheWholeKeyOfAValue) {
    const struct {
        const char* kind;
        std::string item;
        BackupStep step;
    } cases[] = {
        {"File", "a.exe|#|C:\\Dir\\a.exe", {B::FileFolder, "C:\\Dir\\a.exe", "", "C:\\Dir\\a.exe"}},
        {"File", "%WIN%\\b.exe|36|f6138", {B::FileFolder, "C:\\WINDOWS\\B.EXE", "", "C:\\WINDOWS\\B.EXE"}},
        {"Folder", "%PF%\\BPal", {B::FileFolder, "C:\\Program Files\\BPAL", "", "C:\\Program Files\\BPAL"}},
        // A found place keeps its spelling: the host may hold the upper-cased one as another folder.
        {"Folder", "%WIN%\\KeyNoteLogs|#|C:\\WINDOWS\\KeyNoteLogs",
         {B::FileFolder, "C:\\WINDOWS\\KeyNoteLogs", "", "C:\\WINDOWS\\KeyNoteLogs"}},
        {"File", "%WIN%\\KeyNote.exe|#|C:\\WINDOWS\\KeyNote.exe",
         {B::FileFolder, "C:\\WINDOWS\\KeyNote.exe", "", "C:\\WINDOWS\\KeyNote.exe"}},
        {"Registry String", "t|#|HKEY_LOCAL_MACHINE\\Software\\A|#|V",
         {B::KeyValue, "HKEY_LOCAL_MACHINE\\Software\\A", "V", "HKEY_LOCAL_MACHINE\\Software\\A=V"}},
        {"Registry String", "t|#|HKEY_LOCAL_MACHINE\\Software\\A|#|", {B::Key, "HKEY_LOCAL_MACHINE\\Software\\A", "", "HKEY_LOCAL_MACHINE\\Software\\A"}},
        {"Registry Value", "HKEY_CURRENT_USER\\Software\\X" + k14 + "Y",
         {B::KeyValue, "HKEY_CURRENT_USER\\Software\\X", "Y", "HKEY_CURRENT_USER\\Software\\X=Y"}},
        {"Registry Key", "HKEY_CURRENT_USER\\Software\\X", {B::Key, "HKEY_CURRENT_USER\\Software\\X", "", ""}},
        {"Memory", "a.exe|#|C:\\x\\a.exe|#|77", {B::FileFolder, "C:\\x\\a.exe", "", "C:\\x\\a.exe"}},
        {"Memory", "a.exe", {}},
        {"BadHosts", "127.0.0.1 x", {}},
        {"Phishing", "x.example", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(BackupStepOf(c.kind, c.item), c.step) << c.kind << " " << c.item;
}

}  // namespace

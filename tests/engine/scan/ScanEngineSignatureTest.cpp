#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <thread>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/DefinitionRecords.h"
#include "common/ErrorTrap.h"
#include "common/modFileFolder.h"
#include "common/modFileFolderInfo.h"
#include "engine/platform/EngineModuleState.h"
#include "engine/platform/PacedYield.h"
#include "engine/scan/ScanEngine.h"
#include "engine/scan/ScanEngineObject.h"
#include "os/com/ComEvents.h"
#include "os/registry/Registry.h"
#include "tests/engine/scan/ScanEngineFixture.h"
#include "tests/engine/scan/ScanEventRecorder.h"
#include "tests/support/OpenedFiles.h"
#include "tests/support/PeBuilder.h"
#include "tests/support/RegistrySteps.h"
#include "tests/support/TestMachine.h"

namespace {

namespace fs = std::filesystem;
using vantrell::DB_THREAT;
using vantrell::test::OpenedFiles;
using vantrell::test::PeVersion;
using vantrell::test::TestMachine;
using Texts = std::vector<std::string>;

// A definition with the given values per field; every field has its empty placeholder first.
DB_THREAT Definition(const std::string& name, const std::map<int, Texts>& values) {
    DB_THREAT d;
    d.Name = name;
    d.type = "01";
    d.Level = "03";
    d.Action = "1";
    d.Fields.resize(vantrell::FIELD_TYPE_LAST + 1);
    for (auto& f : d.Fields) f.sValues = {""};
    for (const auto& [field, list] : values) d.Fields[field].sValues.insert(d.Fields[field].sValues.end(), list.begin(), list.end());
    return d;
}

PeVersion Acme() {
    PeVersion v;
    v.CompanyName = "Acme Spyware Ltd";
    v.OriginalFilename = "ORIG.EXE";
    v.InternalName = "inner";
    v.ProductName = "Spy Toolbar";
    v.FileDescription = "Browser helper";
    return v;
}

// A field-27 value: the file's checksum, code 14, its length.
std::string ChecksumSize(const TestMachine& m, const std::string& file) {
    return std::to_string(modFileFolder::GetFileXorChecksum(file)) + vantrell::FIELD_PART_SEPARATOR +
           std::to_string(fs::file_size(m.Host(file)));
}

// Findings go to the session log too, as in a scan.
class SignatureWalkTest : public vantrell::test::ScanPhaseTest {
protected:
    ScanEngine& e() { return engine(); }
    void Pe(const std::string& path, const PeVersion& v = Acme()) { m.WriteFile(path, vantrell::test::BuildPe(v)); }
    std::string Host(const std::string& path) const { return m.Host(path).string(); }
    // The found files of every threat, field by field, as "threat field path".
    Texts Found() const {
        Texts found;
        for (const auto& t : Infected)
            for (size_t f = 0; f < t.Fields.size(); ++f)
                for (const auto& v : t.Fields[f].sValues)
                    if (v.find("|#|") != std::string::npos)
                        found.push_back(t.Name + " " + std::to_string(f) + " " + v.substr(v.find("|#|") + 3));
        return found;
    }
    void Walk(std::string path, bool sub = true, bool size = false) {
        e().AdvancedSearchPathForThreats(path, Infected, sub, size);
    }

};

TEST_F(SignatureWalkTest, EachVersionFieldAndTheChecksumFieldFindTheFile) {
    Pe("C:\\S\\spy.exe");
    const std::string checksumSize = ChecksumSize(m, "C:\\S\\spy.exe");
    const std::string reversed = checksumSize.substr(checksumSize.find('\x0E') + 1) + '\x0E' +
                                 checksumSize.substr(0, checksumSize.find('\x0E'));
    struct Case {
        const char* name;
        int field;
        std::string value;
        bool found;
    };
    const Case cases[] = {
        {"company equal, any case", 21, "acme SPYWARE ltd", true},
        {"company equal, a piece only", 21, "Acme", false},
        {"company piece", 22, "spyware", true},
        {"company piece not there", 22, "Spyware Inc", false},
        {"original file name", 23, "orig.exe", true},
        {"internal name", 24, "INNER", true},
        {"internal name with more", 24, "inner2", false},
        {"product name", 25, "spy toolbar", true},
        {"file description", 26, "browser HELPER", true},
        {"file description is not the product", 26, "Spy Toolbar", false},
        {"checksum then size", 27, checksumSize, true},
        {"size then checksum", 27, reversed, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Infected.clear();
        sink->events.clear();
        ModuleState().DBThreats = {Definition("Other", {{25, {"Not This"}}}), Definition("Spy", {{c.field, {c.field == 27 ? "1\x0E" "1" : "zz", c.value}}})};
        Walk("C:\\S");
        if (c.found) {
            EXPECT_EQ(Found(), Texts{"Spy " + std::to_string(c.field) + " C:\\S\\spy.exe"});
            EXPECT_EQ(sink->events, (Texts{"CurrentScannedFileFolder C:\\S\\spy.exe",
                                           "SpyFileFolderFound 0 " + std::to_string(c.field) + " 0"}));
        } else {
            EXPECT_TRUE(Infected.empty());
            EXPECT_EQ(sink->events, Texts{"CurrentScannedFileFolder C:\\S\\spy.exe"});
        }
    }
    EXPECT_TRUE(reported.empty()) << reported.front();
}

// An extension counts when it is any piece of " EXE COM DLL OCX AX CPL SCR IRC DRV ACM ": none at
// all, ".ex", ".l", ".ax" and even ".x a" or ".e c" do; ".txt", ".bak", ".xec" and ".drx" do not.
TEST_F(SignatureWalkTest, OnlyExecutableExtensionsAndNeverAMicrosoftFile) {
    for (const char* name : {"a.exe", "b.EXE", "c.Scr", "d.dll", "e.txt", "f", "g.ex", "h.l", "i.exe.bak", "l.x a",
                             "m.e c", "n.xec", "o.Ocx", "p.acm", "q.drx", "r.ax"})
        Pe(std::string("C:\\S\\") + name);
    PeVersion ms = Acme();
    ms.CompanyName = "MicroSoft Corporation";
    Pe("C:\\S\\j.exe", ms);
    ms.CompanyName = "Acme (a microsoft partner)";
    Pe("C:\\S\\k.exe", ms);
    ModuleState().DBThreats = {Definition("Spy", {{25, {"Spy Toolbar"}}, {27, {ChecksumSize(m, "C:\\S\\j.exe")}}})};
    Walk("C:\\S");
    EXPECT_EQ(Found(), (Texts{"Spy 25 C:\\S\\a.exe", "Spy 25 C:\\S\\b.EXE", "Spy 25 C:\\S\\c.Scr", "Spy 25 C:\\S\\d.dll",
                              "Spy 25 C:\\S\\f", "Spy 25 C:\\S\\g.ex", "Spy 25 C:\\S\\h.l", "Spy 25 C:\\S\\l.x a",
                              "Spy 25 C:\\S\\m.e c", "Spy 25 C:\\S\\o.Ocx", "Spy 25 C:\\S\\p.acm", "Spy 25 C:\\S\\r.ax"}));
    EXPECT_EQ(sink->Milestones().size(), 12u);
    size_t announced = 0;
    for (const auto& ev : sink->events) announced += ev.rfind("CurrentScannedFileFolder", 0) == 0;
    EXPECT_EQ(announced, 18u) << "every entry is announced, checked or not";
}

// A plain file too short for a program's header holds no version texts: the walk announces and
// checks it without opening it; a file long enough to hold one is opened, whatever it holds.
TEST_F(SignatureWalkTest, AFileTooShortForAProgramIsCheckedWithoutBeingOpened) {
    Pe("C:\\S\\spy.exe");
    m.WriteFile("C:\\S\\empty.exe", "");
    m.WriteFile("C:\\S\\short.dll", std::string(63, 'M'));
    m.WriteFile("C:\\S\\long.dll", std::string(64, 'M'));
    ModuleState().DBThreats = {Definition("Spy", {{25, {"Spy Toolbar"}}})};
    const OpenedFiles opened(m.Host("C:\\S"));
    ASSERT_TRUE(opened.Watching());
    Walk("C:\\S");
    EXPECT_EQ(Found(), (Texts{"Spy 25 C:\\S\\spy.exe"}));
    Texts announced;
    for (const auto& ev : sink->events)
        if (ev.rfind("CurrentScannedFileFolder", 0) == 0) announced.push_back(ev);
    EXPECT_EQ(announced.size(), 4u) << "every entry is announced, opened or not";
    EXPECT_EQ(opened.Names(), (Texts{"long.dll", "spy.exe"}));
}

// Within a run of files long enough to read, the walk opens each file it checks at once and
// measures it by that open: a file of the run is found by its texts and by its checksum and length
// alike; a short one met so is opened and reads as nothing, and the files after it are looked at
// first again, a short one then never opened.
TEST_F(SignatureWalkTest, AFileInARunOfLongOnesIsMeasuredByItsOpen) {
    Texts expectedOpened;
    for (int i = 0; i < 8; ++i) {
        const std::string name = "a0" + std::to_string(i) + ".dll";
        m.WriteFile("C:\\S\\" + name, std::string(64, 'M'));
        expectedOpened.push_back(name);
    }
    Pe("C:\\S\\b1.exe");
    m.WriteFile("C:\\S\\b2.dll", std::string(100, 'Z'));
    m.WriteFile("C:\\S\\c1.dll", "");
    m.WriteFile("C:\\S\\c2.dll", std::string(10, 'M'));
    for (const char* name : {"b1.exe", "b2.dll", "c1.dll"}) expectedOpened.push_back(name);
    ModuleState().DBThreats = {Definition("Spy", {{21, {"Acme Spyware Ltd"}}}),
                               Definition("Sized", {{27, {ChecksumSize(m, "C:\\S\\b2.dll")}}})};
    const OpenedFiles opened(m.Host("C:\\S"));
    ASSERT_TRUE(opened.Watching());
    Walk("C:\\S");
    Texts found = Found();
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (Texts{"Sized 27 C:\\S\\b2.dll", "Spy 21 C:\\S\\b1.exe"}));
    EXPECT_EQ(opened.Names(), expectedOpened);
}

TEST_F(SignatureWalkTest, TheFirstRecordAndWithinItTheLowestFieldWins) {
    Pe("C:\\S\\spy.exe");
    const std::string cs = ChecksumSize(m, "C:\\S\\spy.exe");
    ModuleState().DBThreats = {
        Definition("Clean", {{21, {"Someone Else"}}}),
        Definition("First", {{27, {cs}}, {21, {"Other", "ACME SPYWARE LTD"}}, {22, {"Spyware"}}}),
        Definition("Second", {{21, {"Acme Spyware Ltd"}}}),
    };
    Walk("C:\\S");
    EXPECT_EQ(Found(), Texts{"First 21 C:\\S\\spy.exe"});
    ASSERT_EQ(Infected.size(), 1u);
    EXPECT_EQ(Infected[0].Fields[21].sValues.back(), "ACME SPYWARE LTD|#|C:\\S\\spy.exe");
}

// Thousands of definitions fill the index far past its first size: the first match must still be
// the one a pass over the definitions in order would reach.
TEST_F(SignatureWalkTest, AmongThousandsOfDefinitionsTheFirstMatchStillWins) {
    Pe("C:\\S\\spy.exe");
    const std::string cs = ChecksumSize(m, "C:\\S\\spy.exe");
    const std::string size = cs.substr(cs.find('\x0E') + 1);
    const std::string wrongSum = std::to_string((std::stoi(cs.substr(0, cs.find('\x0E'))) + 1) % 256) + '\x0E' + size;
    struct Case {
        const char* name;
        std::map<long, std::map<int, Texts>> matches;  // record -> its matching values
        std::string found;
    };
    const Case cases[] = {
        {"a piece of the company before an equal company", {{2900, {{21, {"acme spyware ltd"}}}}, {2100, {{22, {"SPYWARE"}}}}},
         "D2100 22"},
        {"a checksum after one of the same size that differs", {{1500, {{27, {wrongSum}}}}, {2000, {{27, {cs}}}}, {2200, {{25, {"Spy Toolbar"}}}}},
         "D2000 27"},
        {"the same text in two records", {{2999, {{26, {"Browser helper"}}}}, {800, {{26, {"browser HELPER"}}}}}, "D800 26"},
        {"a later value of the same record", {{1700, {{24, {"other", "inner"}}, {23, {"orig.exe"}}}}}, "D1700 23"},
        {"nothing but look-alikes", {{10, {{24, {"inner2"}}, {22, {"SPYWARE INC"}}}}}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Infected.clear();
        std::vector<DB_THREAT> threats;
        for (long r = 0; r < 3000; ++r) {
            const std::string n = std::to_string(r);
            std::map<int, Texts> values = {{21, {"Company " + n}}, {22, {"part " + n}}, {23, {"orig" + n + ".exe"}},
                                           {24, {"inner " + n}}, {25, {"Product " + n}}, {26, {"About " + n}},
                                           {27, {std::to_string(r % 256) + '\x0E' + std::to_string(1000000 + r % 700)}}};
            if (const auto it = c.matches.find(r); it != c.matches.end())
                for (const auto& [field, list] : it->second) values[field].insert(values[field].end(), list.begin(), list.end());
            threats.push_back(Definition("D" + n, values));
        }
        ModuleState().DBThreats = threats;
        Walk("C:\\S");
        EXPECT_EQ(Found(), c.found.empty() ? Texts{} : Texts{c.found + " C:\\S\\spy.exe"});
    }
    EXPECT_TRUE(reported.empty()) << reported.front();
}

TEST_F(SignatureWalkTest, AMalformedChecksumValueStopsTheFilesCheckWhereAPassWouldReachIt) {
    Pe("C:\\S\\spy.exe");
    const std::string cs = ChecksumSize(m, "C:\\S\\spy.exe");
    struct Case {
        const char* name;
        std::vector<DB_THREAT> threats;
        Texts found;
        size_t errors;
    };
    const Case cases[] = {
        {"error before the match", {Definition("Bad", {{27, {"12"}}}), Definition("Spy", {{25, {"Spy Toolbar"}}})}, {}, 1},
        {"match in an earlier field", {Definition("Spy", {{25, {"Spy Toolbar"}}, {27, {"x\x0E" "1"}}})}, {"Spy 25 C:\\S\\spy.exe"}, 0},
        {"a large first number is only no match", {Definition("Spy", {{27, {"99999999999\x0E" "1", cs}}})}, {"Spy 27 C:\\S\\spy.exe"}, 0},
        {"a record without the fields", {DB_THREAT{}, Definition("Spy", {{25, {"Spy Toolbar"}}})}, {}, 1},
        {"no definitions", {}, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Infected.clear();
        reported.clear();
        ModuleState().DBThreats = c.threats;
        Walk("C:\\S");
        EXPECT_EQ(Found(), c.found);
        EXPECT_EQ(reported.size(), c.errors);
        for (const auto& r : reported)
            EXPECT_EQ(r.substr(0, r.find(':')), "AdvancedSearchPathForThreats") << r;
    }
    EXPECT_EQ(reported.back(), "AdvancedSearchPathForThreats: 9 a Recursive File/Folder searching has failed at some point");
}

TEST_F(SignatureWalkTest, FilesComeBeforeSubFoldersAndTheSizeLimitAppliesBelowTheStartFolder) {
    Pe("C:\\S\\z.exe");
    Pe("C:\\S\\A\\in.exe");
    Pe("C:\\S\\A\\Deeper\\deep.exe");
    Pe("C:\\S\\Big\\big.exe");
    Pe("C:\\S\\Edge\\edge.exe");
    const auto pad = [&](const std::string& folder, std::uintmax_t total) {
        const std::uintmax_t have = fs::file_size(m.Host(folder + "\\" + (folder.back() == 'g' ? "big.exe" : "edge.exe")));
        m.WriteFile(folder + "\\pad.bin", std::string(total - have, 'x'));
    };
    pad("C:\\S\\Big", 5000001);
    pad("C:\\S\\Edge", 5000000);
    ModuleState().DBThreats = {Definition("Spy", {{25, {"Spy Toolbar"}}})};

    Walk("C:\\S", true, false);
    EXPECT_EQ(Found(), (Texts{"Spy 25 C:\\S\\z.exe", "Spy 25 C:\\S\\A\\in.exe", "Spy 25 C:\\S\\A\\Deeper\\deep.exe",
                              "Spy 25 C:\\S\\Big\\big.exe", "Spy 25 C:\\S\\Edge\\edge.exe"}));
    Infected.clear();
    Walk("C:\\S", true, true);
    EXPECT_EQ(Found(), (Texts{"Spy 25 C:\\S\\z.exe", "Spy 25 C:\\S\\A\\in.exe", "Spy 25 C:\\S\\A\\Deeper\\deep.exe",
                              "Spy 25 C:\\S\\Edge\\edge.exe"}));
    Infected.clear();
    Walk("C:\\S\\Big", true, true);
    EXPECT_EQ(Found(), Texts{"Spy 25 C:\\S\\Big\\big.exe"}) << "the start folder is never measured";
    Infected.clear();
    sink->events.clear();
    Walk("C:\\S", false, false);
    EXPECT_EQ(Found(), Texts{"Spy 25 C:\\S\\z.exe"});
    EXPECT_EQ(sink->events, (Texts{"CurrentScannedFileFolder C:\\S\\A", "CurrentScannedFileFolder C:\\S\\Big",
                                   "CurrentScannedFileFolder C:\\S\\Edge", "CurrentScannedFileFolder C:\\S\\z.exe",
                                   "SpyFileFolderFound 0 25 0"}));
    EXPECT_TRUE(reported.empty()) << reported.front();
}

// The files phase of a whole scan: only a deep scan's Program Files slot skips sub-folders over
// the size limit; the deep Windows slot and a custom folder walk them whatever their size.
TEST_F(SignatureWalkTest, OnlyADeepScanLimitsTheSizeOfTheProgramFilesSubFolders) {
    modFileFolder::InitDirPaths();
    const auto bigFolder = [&](const std::string& folder, const std::string& exe) {
        Pe(folder + "\\" + exe);
        m.WriteFile(folder + "\\pad.bin", std::string(5000001 - fs::file_size(m.Host(folder + "\\" + exe)), 'x'));
    };
    Pe("C:\\Program Files\\Small\\small.exe");
    bigFolder("C:\\Program Files\\Huge", "huge.exe");
    bigFolder("C:\\WINDOWS\\HugeWin", "win.exe");
    ModuleState().DBThreats = {Definition("Spy", {{25, {"Spy Toolbar"}}})};
    struct Case {
        const char* name;
        bool deep;
        bool custom;
        Texts found;
    };
    const Case cases[] = {
        {"deep", true, false,
         {"Spy 25 C:\\Program Files\\Small\\small.exe", "Spy 25 C:\\WINDOWS\\HugeWin\\win.exe"}},
        {"quick: no Program Files slot, no Windows sub-folders", false, false, {}},
        {"custom Program Files", false, true,
         {"Spy 25 C:\\Program Files\\Huge\\huge.exe", "Spy 25 C:\\Program Files\\Small\\small.exe"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Infected.clear();
        e().IsAdvanced = true;
        e().IsDeepMode = c.deep;
        e().IsCustomScan = c.custom;
        e().RemoveCustomFolderList();
        if (c.custom) e().AddCustomFolderPath("C:\\Program Files");
        else e().InitCommonFolderPaths();
        std::vector<std::string> sPaths;
        e().ScanFilesFolders(Infected, sPaths);
        Texts found = Found();
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, c.found);
    }
}

// A whole deep scan walks Program Files with its size limit, the sub-folders weighed while the
// passes before the walk run: one of exactly 5,000,000 bytes is walked, one over it is not (the
// files directly in Program Files are checked whatever its size), and one that was over it when
// weighed ahead but is no longer when the walk comes to it is weighed again and walked.
TEST_F(SignatureWalkTest, ADeepScanWalksProgramFilesWithItsSizeLimit) {
    modFileFolder::InitDirPaths();
    const auto sized = [&](const std::string& folder, const std::string& exe, std::uintmax_t bytes) {
        Pe(folder + "\\" + exe);
        m.WriteFile(folder + "\\pad.bin", std::string(bytes - fs::file_size(m.Host(folder + "\\" + exe)), 'x'));
    };
    Pe("C:\\Program Files\\root.exe");
    m.WriteFile("C:\\Program Files\\root.bin", std::string(6000000, 'x'));
    Pe("C:\\Program Files\\Small\\small.exe");
    sized("C:\\Program Files\\Exact", "exact.exe", 5000000);
    sized("C:\\Program Files\\Over", "over.exe", 5000001);
    sized("C:\\Program Files\\Shrinks", "shrinks.exe", 5000001);
    ModuleState().DBThreats = {Definition("Spy", {{25, {"Spy Toolbar"}}})};
    e().IsDeepMode = e().IsScanFilesFolders = e().IsAdvanced = true;
    e().IsCustomScan = false;
    const auto threads = [] { return std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator{}); };
    const auto before = threads();
    bool shrunk = false;
    sink->onEvent = [&](const std::string& ev) {
        if (ev != "StartScanningFilesFolders") return;
        // Once the threads of the scan are done, the read-ahead has weighed every folder.
        for (int i = 0; i < 1000 && threads() != before; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (threads() != before) return;
        fs::remove(m.Host("C:\\Program Files\\Shrinks\\pad.bin"));
        shrunk = true;
    };
    EXPECT_NE(e().StartScan(Infected), nullptr);
    ASSERT_TRUE(shrunk) << "the read-ahead did not end";
    Texts found = Found();
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (Texts{"Spy 25 C:\\Program Files\\Exact\\exact.exe", "Spy 25 C:\\Program Files\\Shrinks\\shrinks.exe",
                            "Spy 25 C:\\Program Files\\Small\\small.exe", "Spy 25 C:\\Program Files\\root.exe"}));
    EXPECT_TRUE(reported.empty()) << reported.front();
}

TEST_F(SignatureWalkTest, AStopEndsTheWalkAtTheNextSubFolder) {
    for (const char* f : {"C:\\S\\a.exe", "C:\\S\\b.exe", "C:\\S\\c.exe", "C:\\S\\m\\x.exe", "C:\\S\\n\\y.exe", "C:\\S\\z.exe"})
        Pe(f);
    ModuleState().DBThreats = {Definition("Spy", {{25, {"Spy Toolbar"}}})};
    sink->onEvent = [&](const std::string& ev) {
        if (ev == "CurrentScannedFileFolder C:\\S\\b.exe") object->StopScan();
    };
    std::string path = "C:\\S";
    e().AdvancedSearchPathForThreats(path, Infected, true, false);
    EXPECT_EQ(sink->events, (Texts{"CurrentScannedFileFolder C:\\S\\a.exe", "SpyFileFolderFound 0 25 0",
                                   "CurrentScannedFileFolder C:\\S\\b.exe", "CurrentScannedFileFolder C:\\S\\c.exe",
                                   "CurrentScannedFileFolder C:\\S\\m"}));
    EXPECT_EQ(Found(), Texts{"Spy 25 C:\\S\\a.exe"});

    // While the flag stays set, a walk does nothing at all.
    sink->events.clear();
    e().AdvancedSearchPathForThreats(path, Infected, true, false);
    EXPECT_TRUE(sink->events.empty());
    EXPECT_EQ(path, "C:\\S");
}

TEST_F(SignatureWalkTest, AnEmptyPathWalksNothingAndALinkedFolderIsNotFollowed) {
    Pe("C:\\S\\Real\\r.exe");
    fs::create_directory_symlink(m.Host("C:\\S\\Real"), m.Host("C:\\S\\Link"));
    fs::create_directory_symlink(m.Host("C:\\S"), m.Host("C:\\S\\Real\\Up"));
    ModuleState().DBThreats = {Definition("Spy", {{25, {"Spy Toolbar"}}})};
    Walk("");
    EXPECT_TRUE(sink->events.empty());
    Walk("C:\\S\\");
    EXPECT_EQ(Found(), Texts{"Spy 25 C:\\S\\Real\\r.exe"});
    EXPECT_EQ(sink->events, (Texts{"CurrentScannedFileFolder C:\\S\\Link", "CurrentScannedFileFolder C:\\S\\Real",
                                   "CurrentScannedFileFolder C:\\S\\Real\\r.exe", "SpyFileFolderFound 0 25 0",
                                   "CurrentScannedFileFolder C:\\S\\Real\\Up"}));
}

// Files that need no check of their own (no version to read) gave the loop no turn: a folder of
// thousands of them held the window still. Each such file now lets it run once its time has come.
TEST_F(SignatureWalkTest, TheLoopRunsBetweenFilesThatNeedNoCheck) {
    for (const char* f : {"C:\\Q\\a.txt", "C:\\Q\\b.txt", "C:\\Q\\Sub\\c.txt", "C:\\Q\\Sub\\d.txt"})
        m.WriteFile(f, "x");
    ModuleState().DBThreats = {Definition("Spy", {{25, {"Spy Toolbar"}}})};
    Texts seen;  // the newest event handed over when the loop ran
    win::SetThreadEventPump([&] { seen.push_back(sink->events.empty() ? "" : sink->events.back()); });
    const auto pace = vantrell::tYieldEvery;
    vantrell::tYieldEvery = {};  // every place that may yield does
    Walk("C:\\Q");
    vantrell::tYieldEvery = pace;
    win::SetThreadEventPump({});
    for (const char* f : {"C:\\Q\\a.txt", "C:\\Q\\b.txt", "C:\\Q\\Sub\\c.txt", "C:\\Q\\Sub\\d.txt"})
        EXPECT_NE(std::find(seen.begin(), seen.end(), std::string("CurrentScannedFileFolder ") + f), seen.end()) << f;
    EXPECT_EQ(sink->events.size(), 5u);  // the four files and the sub folder, each once
}

TEST_F(SignatureWalkTest, CheckThreatFileAloneRecordsTheFirstMatch) {
    Pe("C:\\S\\spy.exe");
    ModuleState().DBThreats = {Definition("Spy", {{24, {"Inner"}}})};
    EXPECT_TRUE(e().CheckThreatFile("C:\\S\\spy.exe", Infected));
    EXPECT_FALSE(e().CheckThreatFile("C:\\S\\missing.txt", Infected));
    EXPECT_EQ(Found(), Texts{"Spy 24 C:\\S\\spy.exe"});
}

}  // namespace

namespace {

TEST_F(SignatureWalkTest, EachScanChecksAgainstTheDefinitionsLoadedWhenItBegins) {
    Pe("C:\\S\\spy.exe");
    ModuleState().DBThreats = {Definition("Spy", {{25, {"Spy Toolbar"}}})};
    Texts list;
    e().bScanInProgress = true;
    e().ConvertDB2DirectQuick(list);
    Walk("C:\\S");
    EXPECT_EQ(Found(), Texts{"Spy 25 C:\\S\\spy.exe"});
    // Same number of definitions in the same place, other values: a new scan must see them.
    ModuleState().DBThreats.SetValue(0, 25, 1, "Something Else");
    Infected.clear();
    e().InitCommonFolderPaths();
    Walk("C:\\S");
    EXPECT_TRUE(Found().empty());
    e().bScanInProgress = false;
}

// The walk's index is built ahead while the earlier passes run. A scan stopped before its walk
// leaves no thread behind, and definitions loaded again during those passes are the ones walked.
TEST_F(SignatureWalkTest, TheIndexBuiltAheadOfTheWalkFollowsAStopAndAReload) {
    Pe("C:\\S\\spy.exe");
    std::vector<DB_THREAT> many;
    for (int i = 0; i < 20000; ++i) many.push_back(Definition("T" + std::to_string(i), {{25, {"Product " + std::to_string(i)}}}));
    many.push_back(Definition("Spy", {{25, {"Spy Toolbar"}}}));
    many.push_back(Definition("Direct", {{1, {"C:\\nothing.exe"}}}));
    const auto threads = [] {
        return std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator{});
    };
    std::string folder = "C:\\S";
    e().AddCustomFolderPath(folder);
    e().IsCustomScan = e().IsScanFilesFolders = e().IsAdvanced = true;
    struct Case {
        const char* what;
        bool stop;          // at the first probe of the direct-path pass
        bool reload;        // there, definitions naming the same product under another name
        const char* found;  // by the walk
    } const cases[] = {
        {"a whole scan", false, false, "Spy 25 C:\\S\\spy.exe"},
        {"a scan stopped before its walk", true, false, nullptr},
        {"definitions loaded again before the walk", false, true, "Other 25 C:\\S\\spy.exe"},
        {"a whole scan after them", false, false, "Spy 25 C:\\S\\spy.exe"},
    };
    for (const Case& c : cases) {
        ModuleState().DBThreats = many;
        Infected.clear();
        const auto before = threads();
        bool first = true;
        sink->onEvent = [&](const std::string& ev) {
            if (!first || ev.rfind("CurrentScannedFileFolder", 0) != 0) return;
            first = false;
            if (c.stop) object->StopScan();
            if (c.reload) ModuleState().DBThreats = {Definition("Other", {{25, {"Spy Toolbar"}}})};
        };
        EXPECT_NE(e().StartScan(Infected), nullptr) << c.what;
        EXPECT_EQ(threads(), before) << c.what;
        EXPECT_EQ(Found(), c.found ? Texts{c.found} : Texts{}) << c.what;
    }
}

// A scan's walk takes the folders read ahead while the passes before it ran; a walk outside a scan
// reads them itself. Both announce, find and report the same, in the same order, and a scan leaves
// no thread behind.
TEST_F(SignatureWalkTest, AWalkReadAheadGivesWhatAWalkReadingItselfGives) {
    modFileFolder::InitDirPaths();
    const std::string half = vantrell::test::BuildPeWithHalfTranslation(Acme());
    for (const std::string root : {"C:\\S", "C:\\WINDOWS\\S"}) {
        Pe(root + "\\a.exe");
        m.WriteFile(root + "\\n.txt", "text");
        m.WriteFile(root + "\\Sub\\half.dll", half);
        Pe(root + "\\Sub\\Deeper\\b.exe");
    }
    Pe("C:\\Program Files\\Small\\small.exe");
    Pe("C:\\Program Files\\Huge\\huge.exe");
    m.WriteFile("C:\\Program Files\\Huge\\pad.bin", std::string(5000001, 'x'));
    const auto threads = [] {
        return std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator{});
    };
    struct Case {
        const char* what;
        bool custom;  // of C:\S; else a deep scan of the common folders, Program Files weighed
        Texts found;
        Texts reported;
    } const cases[] = {
        {"custom", true,
         {"Spy 25 C:\\S\\Sub\\Deeper\\b.exe", "Spy 25 C:\\S\\a.exe"},
         {"GetFileInformation: 5 Unable to get version information of file:C:\\S\\Sub\\half.dll"}},
        {"deep", false,
         {"Spy 25 C:\\Program Files\\Small\\small.exe", "Spy 25 C:\\WINDOWS\\S\\Sub\\Deeper\\b.exe",
          "Spy 25 C:\\WINDOWS\\S\\a.exe"},
         {"GetFileInformation: 5 Unable to get version information of file:C:\\WINDOWS\\S\\Sub\\half.dll"}},
    };
    for (const Case& c : cases) {
        e().RemoveCustomFolderList();
        if (c.custom) e().AddCustomFolderPath("C:\\S");
        e().IsCustomScan = c.custom;
        e().IsDeepMode = !c.custom;
        e().IsScanFilesFolders = e().IsAdvanced = true;
        struct Run {
            Texts events, found, reported;
        };
        std::vector<Run> runs;
        for (const bool scan : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (scan ? ", a scan" : ", the phase alone"));
            ModuleState().DBThreats = {Definition("Spy", {{25, {"Spy Toolbar"}}})};
            Infected.clear();
            sink->events.clear();
            reported.clear();
            // A pause before the passes gives the thread time to read the whole tree.
            sink->onEvent = [&](const std::string& ev) {
                if (ev == "StartScanningFilesFolders") std::this_thread::sleep_for(std::chrono::milliseconds(300));
            };
            const auto before = threads();
            if (scan) {
                EXPECT_NE(e().StartScan(Infected), nullptr);
            } else {
                e().InitScanSessionLog();
                if (!c.custom) e().InitCommonFolderPaths();
                std::vector<std::string> sPaths;
                e().ScanFilesFolders(Infected, sPaths);
                e().FinishScanSessionLog();
            }
            EXPECT_EQ(threads(), before);
            Texts events;
            for (const auto& ev : sink->events)
                if (ev.rfind("CurrentScannedFileFolder", 0) == 0 || ev.rfind("SpyFileFolderFound", 0) == 0)
                    events.push_back(ev);
            Texts found = Found();
            std::sort(found.begin(), found.end());
            runs.push_back({events, found, reported});
        }
        SCOPED_TRACE(c.what);
        EXPECT_EQ(runs[1].events, runs[0].events);
        EXPECT_EQ(runs[0].found, c.found);
        EXPECT_EQ(runs[1].found, c.found);
        EXPECT_EQ(runs[0].reported, c.reported);
        EXPECT_EQ(runs[1].reported, c.reported);
    }
}

// The walk sees each folder and file as they are when it comes to them, not as the read-ahead found
// them while the passes before the walk ran: a file made, renamed, filled or swapped in meanwhile
// is checked, and a folder made meanwhile is walked.
TEST_F(SignatureWalkTest, TheWalkSeesWhatChangedSinceItsFoldersWereReadAhead) {
    PeVersion benign = Acme();
    benign.CompanyName = "Good Software Co";  // as long as the threat's: the files keep their length
    ASSERT_EQ(benign.CompanyName.size(), Acme().CompanyName.size());
    Pe("C:\\T\\filled.exe", benign);
    Pe("C:\\T\\swap.exe", benign);
    Pe("C:\\T\\old.txt");
    Pe("C:\\T\\keep.exe");
    Pe("C:\\T\\Sub\\deep.exe", benign);
    Pe("C:\\Elsewhere\\src.exe");
    ASSERT_EQ(fs::file_size(m.Host("C:\\T\\swap.exe")), fs::file_size(m.Host("C:\\Elsewhere\\src.exe")));
    // Everything last changed an hour ago, folders included: what was read ahead of it would hold.
    const auto hourAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (const char* root : {"C:\\T", "C:\\Elsewhere"}) {
        std::vector<fs::path> paths{m.Host(root)};
        for (const auto& entry : fs::recursive_directory_iterator(m.Host(root))) paths.push_back(entry.path());
        std::sort(paths.rbegin(), paths.rend());  // a folder after what it holds
        for (const auto& path : paths) fs::last_write_time(path, hourAgo);
    }
    ModuleState().DBThreats = {Definition("Spy", {{21, {"Acme Spyware Ltd"}}})};
    e().RemoveCustomFolderList();
    e().AddCustomFolderPath("C:\\T");
    e().IsCustomScan = e().IsScanFilesFolders = e().IsAdvanced = true;
    const auto threads = [] { return std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator{}); };
    const auto before = threads();
    bool changed = false;
    sink->onEvent = [&](const std::string& ev) {
        if (ev != "StartScanningFilesFolders") return;
        // Once the threads of the scan are done, the read-ahead has read the whole tree.
        for (int i = 0; i < 1000 && threads() != before; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (threads() != before) return;
        Pe("C:\\T\\filled.exe");
        Pe("C:\\T\\Sub\\deep.exe");
        fs::last_write_time(m.Host("C:\\Elsewhere\\src.exe"), fs::last_write_time(m.Host("C:\\T\\swap.exe")));
        fs::rename(m.Host("C:\\Elsewhere\\src.exe"), m.Host("C:\\T\\swap.exe"));
        fs::rename(m.Host("C:\\T\\old.txt"), m.Host("C:\\T\\renamed.exe"));
        Pe("C:\\T\\new.exe");
        Pe("C:\\T\\NewSub\\x.exe");
        changed = true;
    };
    EXPECT_NE(e().StartScan(Infected), nullptr);
    ASSERT_TRUE(changed) << "the read-ahead did not end";
    Texts found = Found();
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (Texts{"Spy 21 C:\\T\\NewSub\\x.exe", "Spy 21 C:\\T\\Sub\\deep.exe", "Spy 21 C:\\T\\filled.exe",
                            "Spy 21 C:\\T\\keep.exe", "Spy 21 C:\\T\\new.exe", "Spy 21 C:\\T\\renamed.exe",
                            "Spy 21 C:\\T\\swap.exe"}));
}

// However a file changes between the read-ahead and the walk, the walk reads it afresh and finds
// what it holds then, in a folder of few files as in one of many: it holds each read to its own
// look at the file. A writer can put the file's time of last change back, and the folder's; not
// the inode's change time, its links or the file itself. The files nothing changed are read once,
// ahead.
TEST_F(SignatureWalkTest, AFileChangedSinceItWasReadAheadIsReadAfreshHoweverItChanged) {
    PeVersion benign = Acme();
    benign.CompanyName = "Good Software Co";  // as long as the threat's: the files keep their length
    const std::string good = vantrell::test::BuildPe(benign);
    const std::string spy = vantrell::test::BuildPe(Acme());
    ASSERT_EQ(good.size(), spy.size());
    enum class Kind { InPlace, Mapped, MappedBefore, LinkedBefore, LinkedAfter, RenamedOver };
    struct Case {
        const char* what;
        Kind kind;
        bool putBack;  // the file's time of last change (and the folder's) put back after
    } const cases[] = {
        {"written in place", Kind::InPlace, false},
        {"written in place, its time put back", Kind::InPlace, true},
        {"written through a shared mapping made before, its file closed", Kind::MappedBefore, false},
        {"written through a shared mapping, its time put back", Kind::Mapped, true},
        {"written through a name in another folder it had before", Kind::LinkedBefore, false},
        {"written through a name in another folder linked to it since", Kind::LinkedAfter, false},
        {"written through a name in another folder linked to it since, its time put back", Kind::LinkedAfter, true},
        {"another file of its length and time renamed over it, the folder's time put back", Kind::RenamedOver, true},
    };
    // Per case, a folder of 3 files, all changed, and one of 20, whose last 3 are changed.
    struct Folder {
        std::string path;
        std::vector<std::string> names, changed;
    };
    const auto folders = [&](std::size_t i) {
        const std::string n = std::to_string(i);
        Folder few{"C:\\T\\Few" + n, {}, {}};
        Folder many{"C:\\T\\Many" + n, {}, {}};
        for (int f = 0; f < 3; ++f) few.names.push_back("few" + n + "_" + std::to_string(f) + ".exe");
        for (int f = 10; f < 30; ++f) many.names.push_back("many" + n + "_" + std::to_string(f) + ".exe");
        few.changed = few.names;
        many.changed.assign(many.names.end() - 3, many.names.end());
        return std::vector<Folder>{few, many};
    };
    const auto other = [&](const std::string& name) { return Host("C:\\Other\\" + name); };
    m.WriteFile("C:\\Other\\placeholder.txt", "x");
    struct Unmap {
        std::size_t size;
        void operator()(char* at) const { ::munmap(at, size); }
    };
    std::map<std::string, std::unique_ptr<char, Unmap>> mappings;  // by path
    for (std::size_t i = 0; i < std::size(cases); ++i)
        for (const Folder& folder : folders(i)) {
            for (const std::string& name : folder.names) m.WriteFile(folder.path + "\\" + name, good);
            if (cases[i].kind == Kind::MappedBefore) {
                for (const std::string& name : folder.changed) {
                    const std::string path = Host(folder.path + "\\" + name);
                    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
                    ASSERT_GE(fd, 0) << path;
                    void* map = ::mmap(nullptr, spy.size(), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
                    ::close(fd);
                    ASSERT_NE(map, MAP_FAILED) << path;
                    mappings.emplace(path, std::unique_ptr<char, Unmap>(static_cast<char*>(map), Unmap{spy.size()}));
                }
            }
            if (cases[i].kind != Kind::LinkedBefore) continue;
            for (const std::string& name : folder.changed)
                ASSERT_EQ(::link(Host(folder.path + "\\" + name).c_str(), other(name).c_str()), 0);
        }
    const auto hourAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (const char* root : {"C:\\T", "C:\\Other"}) {
        std::vector<fs::path> paths{m.Host(root)};
        for (const auto& entry : fs::recursive_directory_iterator(m.Host(root))) paths.push_back(entry.path());
        std::sort(paths.rbegin(), paths.rend());  // a folder after what it holds
        for (const auto& path : paths) fs::last_write_time(path, hourAgo);
    }
    // Their inodes changed as their times were put back: what is read ahead a while after holds.
    std::this_thread::sleep_for(std::chrono::milliseconds(2200));

    const auto writeThrough = [&](const std::string& path, bool mapped) {
        if (!mapped) {
            std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
            file.write(spy.data(), static_cast<std::streamsize>(spy.size()));
            return;
        }
        const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(fd, 0) << path;
        void* map = ::mmap(nullptr, spy.size(), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        ASSERT_NE(map, MAP_FAILED) << path;
        std::memcpy(map, spy.data(), spy.size());
        ::munmap(map, spy.size());
        ::close(fd);
    };
    const auto change = [&](const Case& c, const Folder& folder, const std::string& name) {
        const std::string path = Host(folder.path + "\\" + name);
        std::string written = path;  // the name the file is written by
        switch (c.kind) {
            case Kind::InPlace:
            case Kind::Mapped:
                writeThrough(path, c.kind == Kind::Mapped);
                break;
            case Kind::MappedBefore:
                std::memcpy(mappings.at(path).get(), spy.data(), spy.size());
                break;
            case Kind::LinkedAfter:
                ASSERT_EQ(::link(path.c_str(), other(name).c_str()), 0);
                [[fallthrough]];
            case Kind::LinkedBefore:
                written = other(name);
                writeThrough(written, false);
                break;
            case Kind::RenamedOver:
                written = other("new_" + name);
                m.WriteFile("C:\\Other\\new_" + name, spy);
                fs::last_write_time(written, hourAgo);
                fs::rename(written, path);
                written = path;
                break;
        }
        if (c.putBack) {
            fs::last_write_time(written, hourAgo);
            fs::last_write_time(m.Host(folder.path), hourAgo);
        }
    };

    ModuleState().DBThreats = {Definition("Spy", {{21, {"Acme Spyware Ltd"}}})};
    e().RemoveCustomFolderList();
    e().AddCustomFolderPath("C:\\T");
    e().IsCustomScan = e().IsScanFilesFolders = e().IsAdvanced = true;
    const auto threads = [] { return std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator{}); };
    const auto before = threads();
    std::optional<OpenedFiles> opened;
    sink->onEvent = [&](const std::string& ev) {
        if (ev != "StartScanningFilesFolders") return;
        // Once the threads of the scan are done, the read-ahead has read the whole tree.
        for (int i = 0; i < 1000 && threads() != before; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (threads() != before) return;
        std::vector<fs::path> watched;
        for (std::size_t i = 0; i < std::size(cases); ++i)
            for (const Folder& folder : folders(i)) {
                for (const std::string& name : folder.changed) change(cases[i], folder, name);
                watched.push_back(m.Host(folder.path));
            }
        opened.emplace(watched);
    };
    EXPECT_NE(e().StartScan(Infected), nullptr);
    ASSERT_TRUE(opened && opened->Watching()) << "the read-ahead did not end";
    const Texts found = Found();
    const Texts read = opened->Names();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        for (const Folder& folder : folders(i)) {
            SCOPED_TRACE(std::string(cases[i].what) + " in " + folder.path);
            Texts foundHere, readHere, expected;
            for (const std::string& name : folder.names) {
                if (std::find(found.begin(), found.end(), "Spy 21 " + folder.path + "\\" + name) != found.end())
                    foundHere.push_back(name);
                if (std::find(read.begin(), read.end(), name) != read.end()) readHere.push_back(name);
            }
            EXPECT_EQ(foundHere, folder.changed);
            // Read afresh by the walk: the files changed, and no other.
            EXPECT_EQ(readHere, folder.changed);
        }
    }
}

}  // namespace

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "common/VBRuntime.h"
#include "common/modFileFolder.h"
#include "common/modFileFolderLists.h"
#include "engine/platform/PacedYield.h"
#include "os/types/Text.h"
#include "os/windows/Windows.h"
#include "tests/engine/scan/ScanEngineFixture.h"
#include "tests/engine/scan/WildFolder.h"

namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;
using vantrell::test::ScanPhaseTest;
using vantrell::test::Threat;

// MD5 of "hello".
const char* const kHelloMd5 = "5d41402abc4b2a76b9719d911017c592";

// The folder table filled, as a scan has it: definitions name folders by their macros.
class ScanFilesFoldersTest : public ScanPhaseTest {
protected:
    void SetUp() override {
        ScanPhaseTest::SetUp();
        modFileFolder::InitDirPaths();
    }
    long Run(Strings sPaths = {}) { return engine().ScanFilesFolders(Infected, sPaths); }
    // A run over C: and C:\WINDOWS with the toolkit's loop paced by `every`: how often the loop ran.
    int PacedRun(std::chrono::nanoseconds every) {
        int pumps = 0;
        win::SetThreadEventPump([&] { ++pumps; });
        const auto pace = vantrell::tYieldEvery;
        vantrell::tYieldEvery = every;
        EXPECT_EQ(Run({"C:", "C:\\WINDOWS"}), 0);
        vantrell::tYieldEvery = pace;
        win::SetThreadEventPump({});
        return pumps;
    }
};

TEST_F(ScanFilesFoldersTest, DirectPathsExpandMacrosAndOddFieldsAreFolders) {
    m.WriteFile("C:\\WINDOWS\\evil.exe", "x");
    fs::create_directories(m.Host("C:\\WINDOWS\\EvilDir"));
    m.WriteFile("C:\\WINDOWS\\EvilDir\\inside.txt", "x");
    Define({Threat("Direct", {{28, "%WIN%\\evil.exe"},      // file, exists
                              {29, "%win%\\evildir"},       // folder, exists
                              {30, "%WIN%\\EvilDir"},       // file test of a folder
                              {31, "%WIN%\\evil.exe"},      // folder test of a file
                              {32, "%NOSUCH%\\evil.exe"}})});  // unknown macro: empty text
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(Found("Direct", 28), (Strings{"%WIN%\\evil.exe|#|C:\\WINDOWS\\evil.exe"}));
    // A found path is stored with its place as it stands on disk.
    EXPECT_EQ(Found("Direct", 29), (Strings{"%win%\\evildir|#|C:\\WINDOWS\\EvilDir"}));
    EXPECT_TRUE(Found("Direct", 30).empty());
    EXPECT_TRUE(Found("Direct", 31).empty());
    EXPECT_EQ(Scanned(), (Strings{"C:\\WINDOWS\\EVIL.EXE", "C:\\WINDOWS\\EVILDIR",
                                  "C:\\WINDOWS\\EVILDIR", "C:\\WINDOWS\\EVIL.EXE", ""}));
    // The folder finding is expanded into its content before its own found event.
    EXPECT_EQ(sink->Milestones(), (Strings{"StartScanningFilesFolders", "SpyFileFolderFound 0 28 0",
                                           "SpyFileFolderFound 0 29 0", "SpyFileFolderFound 0 29 0"}));
    EXPECT_TRUE(reported.empty());
}

TEST_F(ScanFilesFoldersTest, NamesAreProbedInEveryListedFolderWithoutRegardToCase) {
    m.WriteFile("C:\\WINDOWS\\A.EXE", "x");
    m.WriteFile("C:\\WINDOWS\\Tools\\t.txt", "x");
    fs::create_directories(m.Host("C:\\sub.exe"));
    Define({Threat("Names", {{1, "a.exe"}, {2, "tools"}, {3, "sub.exe"}, {4, "b"}})});
    EXPECT_EQ(Run({"C:", "C:\\WINDOWS", "C:\\WINDOWS"}), 0);
    // A folder listed twice is probed twice, but what it holds is found once, named as it stands
    // on disk; a file name that names a folder is not a file.
    EXPECT_EQ(Found("Names", 1), (Strings{"a.exe|#|C:\\WINDOWS\\A.EXE"}));
    EXPECT_EQ(Found("Names", 2), (Strings{"tools|#|C:\\WINDOWS\\Tools"}));
    EXPECT_TRUE(Found("Names", 3).empty());
    EXPECT_TRUE(Found("Names", 4).empty());
    const Strings& ev = sink->events;
    const Strings expectedStart{"StartScanningFilesFolders", "CurrentScannedFileFolder C:\\a.exe",
                                "SpyFileFolderFound 0 1 0", "CurrentScannedFileFolder C:\\WINDOWS\\a.exe"};
    ASSERT_GE(ev.size(), expectedStart.size());
    EXPECT_EQ(Strings(ev.begin(), ev.begin() + 4), expectedStart);
    EXPECT_EQ(Scanned(), (Strings{"C:\\a.exe", "C:\\WINDOWS\\a.exe", "C:\\WINDOWS\\a.exe", "C:\\tools",
                                  "C:\\WINDOWS\\tools", "C:\\WINDOWS\\tools", "C:\\sub.exe",
                                  "C:\\WINDOWS\\sub.exe", "C:\\WINDOWS\\sub.exe", "C:\\b", "C:\\WINDOWS\\b",
                                  "C:\\WINDOWS\\b"}));
}

TEST_F(ScanFilesFoldersTest, NamesInAFolderThatChangesBetweenScansAreSeenAfresh) {
    Define({Threat("Names", {{1, "late.exe"}})});
    EXPECT_EQ(Run({"C:\\WINDOWS"}), 0);
    EXPECT_TRUE(Infected.empty());
    m.WriteFile("C:\\WINDOWS\\LATE.exe", "x");
    EXPECT_EQ(Run({"C:\\WINDOWS", "C:\\NoSuchFolder", ""}), 0);
    EXPECT_EQ(Found("Names", 1), (Strings{"late.exe|#|C:\\WINDOWS\\LATE.exe"}));
}

// Definitions loaded again during the name pass bring names the folders listed before never
// kept: those are still found there.
TEST_F(ScanFilesFoldersTest, NamesOfDefinitionsLoadedDuringThePassAreStillFound) {
    m.WriteFile("C:\\WINDOWS\\first.exe", "x");
    m.WriteFile("C:\\WINDOWS\\Later.exe", "x");
    m.WriteFile("C:\\Later.exe", "x");
    Define({Threat("Names", {{1, "first.exe"}, {1, "other.exe"}})});
    bool loaded = false;
    sink->onEvent = [&](const std::string& e) {
        if (loaded || e != "CurrentScannedFileFolder C:\\WINDOWS\\first.exe") return;
        loaded = true;
        Define({Threat("Names", {{1, "first.exe"}, {1, "later.exe"}})});
    };
    EXPECT_EQ(Run({"C:", "C:\\WINDOWS"}), 0);
    EXPECT_TRUE(loaded);
    EXPECT_EQ(Found("Names", 1), (Strings{"first.exe|#|C:\\WINDOWS\\first.exe", "later.exe|#|C:\\Later.exe",
                                          "later.exe|#|C:\\WINDOWS\\Later.exe"}));
}

// The name pass hands its progress events over in runs; whatever the message loop dispatches
// comes after every event raised before the yield that dispatches it. A message posted by the
// handler of the first probe's event (handed over when the next value begins) is dispatched at
// the yield after that value's first probe, whose event goes out before it.
ScanEventRecorder* g_messageLog = nullptr;
constexpr win::UINT kLogMessage = 0x0400 + 9;
win::LRESULT LogWindowProc(win::HWND hwnd, win::UINT msg, win::WPARAM w, win::LPARAM l) {
    if (msg == kLogMessage && g_messageLog != nullptr) {
        g_messageLog->events.push_back("message");
        return 0;
    }
    return win::DefWindowProc(hwnd, msg, w, l);
}

// Two names over C: and C:\WINDOWS, and a window whose messages join the sink's events: the
// handler of the first probe's event posts one to it.
class PostedMessageTest : public ScanFilesFoldersTest {
protected:
    void SetUp() override {
        ScanFilesFoldersTest::SetUp();
        if (HasFatalFailure()) return;
        Define({Threat("Names", {{1, "a.exe"}, {1, "b.exe"}})});
        win::WNDCLASS wc;
        wc.lpfnWndProc = &LogWindowProc;
        wc.lpszClassName = kClass;
        win::RegisterClass(&wc);
        window = win::CreateWindowEx(0, kClass, "", 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr);
        ASSERT_NE(window, 0u);
        g_messageLog = sink.Get();
        sink->onEvent = [this](const std::string& e) {
            if (posted || e != "CurrentScannedFileFolder C:\\a.exe") return;
            posted = true;
            win::PostMessage(window, kLogMessage, 0, 0);
        };
    }
    void TearDown() override {
        g_messageLog = nullptr;
        if (window != 0) win::DestroyWindow(window);
        win::UnregisterClass(kClass, nullptr);
        ScanFilesFoldersTest::TearDown();
    }

    static constexpr const char* kClass = "NamePassLogger";
    // The message comes at the yield after the second value's first probe.
    static inline const Strings kEventsWithTheMessage{"StartScanningFilesFolders", "CurrentScannedFileFolder C:\\a.exe",
                                                      "CurrentScannedFileFolder C:\\WINDOWS\\a.exe",
                                                      "CurrentScannedFileFolder C:\\b.exe", "message",
                                                      "CurrentScannedFileFolder C:\\WINDOWS\\b.exe"};
    win::HWND window = 0;
    bool posted = false;
};

TEST_F(PostedMessageTest, AMessageDispatchedDuringThePassComesAfterTheEventsRaisedBeforeIt) {
    EXPECT_EQ(Run({"C:", "C:\\WINDOWS"}), 0);
    EXPECT_EQ(sink->events, kEventsWithTheMessage);
}

// Each sink is handed its own copy of every text: a sink that changes its copy changes nothing
// another sink or a later run of events gets.
TEST_F(ScanFilesFoldersTest, ASinkThatChangesItsTextChangesNoOtherSinksText) {
    Define({Threat("Names", {{1, "a.exe"}, {1, "b.exe"}})});
    const Strings expected{"C:\\a.exe", "C:\\WINDOWS\\a.exe", "C:\\b.exe", "C:\\WINDOWS\\b.exe"};
    // Alone first: the next runs are the recorder's alone, and they carry their own texts.
    auto changing = win::MakeComObject<ScanEventRecorder>();
    changing->changesTexts = true;
    win::UnadviseSink(Unk(), engine::__ScanEngine::kIid, cookie);
    win::DWORD changingCookie = 0;
    ASSERT_EQ(win::AdviseSink(Unk(), engine::__ScanEngine::kIid, changing.Get(), &changingCookie), win::S_OK);
    EXPECT_EQ(Run({"C:", "C:\\WINDOWS"}), 0);
    // Then before the recorder, in every run.
    ASSERT_EQ(win::AdviseSink(Unk(), engine::__ScanEngine::kIid, sink.Get(), &cookie), win::S_OK);
    EXPECT_EQ(Run({"C:", "C:\\WINDOWS"}), 0);
    EXPECT_EQ(Scanned(), expected);
    win::UnadviseSink(Unk(), engine::__ScanEngine::kIid, changingCookie);
    sink->events.clear();
    EXPECT_EQ(Run({"C:", "C:\\WINDOWS"}), 0);
    EXPECT_EQ(Scanned(), expected);
}

// The toolkit's loop takes a whole turn each time it runs, idle or not: a pass over tens of
// thousands of definitions runs it once its time has come, not at every probe, and still at every
// step when that time is none.
struct PacedPassCase {
    const char* name;
    int field;
    const char* value;  // %d: the definition's number
};

class PacedPassTest : public ScanFilesFoldersTest, public ::testing::WithParamInterface<PacedPassCase> {
protected:
    // How often the loop ran in a pass over `count` definitions that find nothing, paced by `every`.
    int Pumps(std::chrono::nanoseconds every, int count) {
        std::vector<vantrell::DB_THREAT> threats;
        for (int i = 0; i < count; ++i) {
            char value[128];
            std::snprintf(value, sizeof value, GetParam().value, i);
            threats.push_back(Threat("T" + std::to_string(i), {{GetParam().field, value}}));
        }
        Define(threats);
        const int pumps = PacedRun(every);
        EXPECT_TRUE(Infected.empty());
        return pumps;
    }
};

TEST_P(PacedPassTest, TheToolkitsLoopRunsWhenItsTimeHasComeNotAtEveryProbe) {
    EXPECT_EQ(Pumps(std::chrono::hours(1), 40), 0);
    EXPECT_GE(Pumps({}, 40), 40);
}

INSTANTIATE_TEST_SUITE_P(Passes, PacedPassTest,
                         ::testing::Values(PacedPassCase{"DirectPaths", 28, "%%WIN%%\\none%d.exe"},
                                           PacedPassCase{"Names", 1, "none%d.exe"},
                                           PacedPassCase{"SizedFiles", 50, "%%WIN%%\\none%d.bin|5|abc"},
                                           PacedPassCase{"WildcardPaths", 40, "%%WIN%%\\none%d*.exe"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A message posted to the thread's own queue is still dispatched at the probe after it, however
// the toolkit's loop is paced.
TEST_F(PostedMessageTest, TheThreadsOwnQueueIsDispatchedAtEveryProbeWhenTheLoopIsPaced) {
    EXPECT_EQ(PacedRun(std::chrono::hours(1)), 0);
    EXPECT_EQ(sink->events, kEventsWithTheMessage);
}

struct DigestCase {
    const char* name;
    std::string entry;
    bool found;
    bool error;
};

class DigestTest : public ScanFilesFoldersTest, public ::testing::WithParamInterface<DigestCase> {};

TEST_P(DigestTest, SizeAndDigestMustBothMatch) {
    m.WriteFile("C:\\WINDOWS\\hello.bin", "hello");
    Define({Threat("Digest", {{50, GetParam().entry}})});
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(Found("Digest", 50).size(), GetParam().found ? 1u : 0u);
    EXPECT_EQ(reported.size(), GetParam().error ? 1u : 0u) << (reported.empty() ? "" : reported.front());
    if (GetParam().error) {
        EXPECT_EQ(reported.front().rfind("ScanFilesFolders: ", 0), 0u);
    }
    // The event carries the whole expanded entry, found or not.
    ASSERT_EQ(Scanned().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, DigestTest,
    ::testing::Values(
        DigestCase{"Right", std::string("C:\\WINDOWS\\hello.bin|5|") + kHelloMd5, true, false},
        DigestCase{"MacroAndBlanks", std::string(" %WIN%\\hello.bin | 5 | ") + kHelloMd5 + " |extra", true, false},
        DigestCase{"DigestInUpperCase", "C:\\WINDOWS\\hello.bin|5|5D41402ABC4B2A76B9719D911017C592", true, false},
        DigestCase{"WrongSize", std::string("C:\\WINDOWS\\hello.bin|6|") + kHelloMd5, false, false},
        DigestCase{"WrongDigest", "C:\\WINDOWS\\hello.bin|5|5d41402abc4b2a76b9719d911017c593", false, false},
        DigestCase{"SizeBeyond32Bits", std::string("C:\\WINDOWS\\hello.bin|4294967301|") + kHelloMd5, false, false},
        DigestCase{"MissingFile", std::string("C:\\WINDOWS\\none.bin|5|") + kHelloMd5, false, false},
        DigestCase{"NoSeparator", "C:\\WINDOWS\\hello.bin", false, true},
        DigestCase{"SizeNotANumber", std::string("C:\\WINDOWS\\hello.bin|5x|") + kHelloMd5, false, true},
        DigestCase{"NoDigest", "C:\\WINDOWS\\hello.bin|5", false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A file on the desktop that links to one outside the machine is never opened or hashed.
TEST_F(ScanFilesFoldersTest, ADigestIsNeverTakenThroughALink) {
    const std::string desktop = "C:\\Documents and Settings\\User\\Desktop";
    std::ofstream(m.Folder() / "outside.bin") << "hello";
    fs::create_directories(m.Host(desktop));
    fs::create_symlink(m.Folder() / "outside.bin", m.Host(desktop) / "hello.bin");
    Define({Threat("Digest", {{50, desktop + "\\hello.bin|5|" + kHelloMd5}})});
    EXPECT_EQ(Run(), 0);
    EXPECT_TRUE(Found("Digest", 50).empty());
}

TEST_F(ScanFilesFoldersTest, WildcardPathsRecordEveryMatchThenAnnounceThePatternOnce) {
    m.WriteFile("C:\\WINDOWS\\Temp\\a1.dat", "x");
    m.WriteFile("C:\\WINDOWS\\Temp\\a2.dat", "x");
    m.WriteFile("C:\\WINDOWS\\Temp\\b.txt", "x");
    fs::create_directories(m.Host("C:\\WINDOWS\\Temp\\adir.dat"));
    Define({Threat("Wild", {{40, "%WIN%\\Temp\\a*.dat"}, {41, "%WIN%\\TEMP\\?dir.*\\"}, {40, "C:\\None\\*.x"}})});
    EXPECT_EQ(Run(), 0);
    // The folders named as the definition spells them.
    EXPECT_EQ(Found("Wild", 40), (Strings{"C:\\WINDOWS\\Temp\\a1.dat", "C:\\WINDOWS\\Temp\\a2.dat"}));
    EXPECT_EQ(Found("Wild", 41), (Strings{"C:\\WINDOWS\\TEMP\\adir.dat"}));
    EXPECT_EQ(sink->Milestones(),
              (Strings{"StartScanningFilesFolders", "SpyFileFolderFound 0 40 0", "SpyFileFolderFound 0 40 1",
                       "SpyFileFolderFound 0 41 0"}));
    EXPECT_EQ(Scanned(), (Strings{"C:\\WINDOWS\\TEMP\\A*.DAT", "C:\\None\\*.x", "C:\\WINDOWS\\TEMP\\?DIR.*"}));
}

// The wildcard pass lists each folder once, and finds there what each pattern's own search found:
// the same findings and events, in the same order, as the pass that expanded every pattern with
// GetWildPaths, over a folder of links, pipes, short names and names differing in case alone.
TEST_F(ScanFilesFoldersTest, WildcardPathsFindInOneListingWhatEachPatternsSearchFound) {
    vantrell::test::WriteWildFolder(m);
    std::vector<vantrell::DB_THREAT> threats;
    for (const std::string& pattern : vantrell::test::WildPatterns())
        threats.push_back(Threat("W" + std::to_string(threats.size()), {{40, pattern}, {41, pattern}}));
    threats.push_back(Threat("Macros", {{40, "%WIN%\\..\\Sys\\B*"}, {41, "%win%\\..\\sys\\S*"}, {40, ""}}));
    Define(threats);
    // The pass as it was: every pattern searched on its own.
    {
        ScanEngine& e = engine();
        ScanEngine::EventFlush flush{e};
        for (size_t r = 0; r < threats.size(); ++r) {
            for (int f = 40; f <= 41; ++f) {
                const auto& values = threats[r].Fields[static_cast<size_t>(f)].sValues;
                for (size_t i = 0; i < values.size(); ++i) {
                    if (values[i].empty()) continue;
                    std::string sPattern = modFileFolder::CleanDirString(values[i]);
                    // Expanded as the definition spells what follows its macro; announced cleaned.
                    std::string sSpelt = sPattern;
                    const size_t macroEnd = values[i].rfind('%');
                    const std::string tail = macroEnd == std::string::npos ? "" : values[i].substr(macroEnd + 1);
                    if (!tail.empty() && tail.size() <= sSpelt.size())
                        sSpelt.replace(sSpelt.size() - tail.size(), tail.size(), tail);
                    const std::string sList = modFileFolder::GetWildPaths(sSpelt, f == 41);
                    sPattern.resize(sSpelt.size());
                    for (const std::string& piece : win::Split(sList, '*')) {
                        if (piece.empty()) continue;
                        long iThreat = 0;
                        std::int16_t iItem = 0;
                        if (e.AddItem2InfectedList(static_cast<long>(r), f, static_cast<long>(i), Infected, iThreat,
                                                   iItem, piece))
                            e.RaiseSpyFileFolderFound(iThreat, static_cast<std::int16_t>(f), iItem);
                    }
                    e.RaiseCurrentScannedFileFolder(sPattern);
                }
            }
        }
    }
    const Strings searched = sink->events;
    const auto searchedFound = Infected;
    ASSERT_GT(searchedFound.size(), 10u);
    sink->events.clear();
    Infected.clear();
    ASSERT_TRUE(engine().CreateResultsRecordset());

    EXPECT_EQ(Run(), 0);
    Strings passed;
    for (const std::string& event : sink->events)
        if (event != "StartScanningFilesFolders") passed.push_back(event);
    EXPECT_EQ(passed, searched);
    ASSERT_EQ(Infected.size(), searchedFound.size());
    for (size_t t = 0; t < Infected.size(); ++t) {
        EXPECT_EQ(Infected[t].Name, searchedFound[t].Name);
        for (int f = 40; f <= 41; ++f) EXPECT_EQ(Found(Infected[t].Name, f), searchedFound[t].Fields[f].sValues) << f;
    }
    EXPECT_TRUE(reported.empty());
}

TEST_F(ScanFilesFoldersTest, WithoutAdvancedTheResultIsZeroEvenWithFindings) {
    m.WriteFile("C:\\WINDOWS\\evil.exe", "x");
    Define({Threat("Direct", {{28, "%WIN%\\evil.exe"}})});
    engine().IsAdvanced = false;
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(Infected.size(), 1u);
}

TEST_F(ScanFilesFoldersTest, AStopBeforeThePhaseStillAnnouncesItsStartOnly) {
    m.WriteFile("C:\\WINDOWS\\evil.exe", "x");
    Define({Threat("Direct", {{28, "%WIN%\\evil.exe"}})});
    engine().StopScan();
    EXPECT_EQ(Run({"C:"}), 0);
    EXPECT_EQ(sink->events, (Strings{"StartScanningFilesFolders"}));
    EXPECT_TRUE(Infected.empty());
}

// Each pass has two values; a stop raised from the first value's event ends the phase before the
// second value and before every later pass. The result counts the findings so far: evil.exe,
// found by its path first, counts once however many passes find it again.
struct StopCase {
    const char* name;
    std::string stopEvent;
    Strings scanned;
    long result;
};

class StopTest : public ScanFilesFoldersTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StopTest, AStopInThePassEndsThePhaseAtTheNextValue) {
    m.WriteFile("C:\\WINDOWS\\evil.exe", "x");
    m.WriteFile("C:\\WINDOWS\\hello.bin", "hello");
    Define({Threat("T", {{28, "%WIN%\\evil.exe"}, {28, "%WIN%\\second.exe"},
                         {1, "evil.exe"}, {1, "second.exe"},
                         {50, std::string("%WIN%\\hello.bin|5|") + kHelloMd5}, {50, "%WIN%\\second.bin|1|0"},
                         {40, "%WIN%\\e*.exe"}, {40, "%WIN%\\s*.exe"}})});
    StopAt("CurrentScannedFileFolder " + GetParam().stopEvent);
    engine().IsAdvanced = true;
    EXPECT_EQ(Run({"C:", "C:\\WINDOWS"}), GetParam().result);
    EXPECT_EQ(Scanned(), GetParam().scanned);
}

INSTANTIATE_TEST_SUITE_P(
    Passes, StopTest,
    ::testing::Values(
        StopCase{"DirectPaths", "C:\\WINDOWS\\EVIL.EXE", {"C:\\WINDOWS\\EVIL.EXE"}, 1},
        // The value that was being probed still goes through every listed folder.
        StopCase{"Names", "C:\\evil.exe",
                 {"C:\\WINDOWS\\EVIL.EXE", "C:\\WINDOWS\\SECOND.EXE", "C:\\evil.exe", "C:\\WINDOWS\\evil.exe"}, 1},
        StopCase{"SizeAndDigest", std::string("C:\\WINDOWS\\HELLO.BIN|5|") + "5D41402ABC4B2A76B9719D911017C592",
                 {"C:\\WINDOWS\\EVIL.EXE", "C:\\WINDOWS\\SECOND.EXE", "C:\\evil.exe", "C:\\WINDOWS\\evil.exe",
                  "C:\\second.exe", "C:\\WINDOWS\\second.exe",
                  std::string("C:\\WINDOWS\\HELLO.BIN|5|") + "5D41402ABC4B2A76B9719D911017C592"},
                 2},
        StopCase{"Wildcards", "C:\\WINDOWS\\E*.EXE",
                 {"C:\\WINDOWS\\EVIL.EXE", "C:\\WINDOWS\\SECOND.EXE", "C:\\evil.exe", "C:\\WINDOWS\\evil.exe",
                  "C:\\second.exe", "C:\\WINDOWS\\second.exe",
                  std::string("C:\\WINDOWS\\HELLO.BIN|5|") + "5D41402ABC4B2A76B9719D911017C592",
                  "C:\\WINDOWS\\SECOND.BIN|1|0", "C:\\WINDOWS\\E*.EXE"},
                 2}),
    [](const auto& info) { return std::string(info.param.name); });

// The content walk: a custom scan walks its custom folders, any other scan the common folders.
// "ab" has the checksum 98 ('b', the bytes after the first) and the length 2.
struct WalkCase {
    const char* name;
    bool custom;
    bool stopInWalk;
    Strings found;
    long result;
};

class ContentWalkTest : public ScanFilesFoldersTest, public ::testing::WithParamInterface<WalkCase> {};

TEST_P(ContentWalkTest, AdvancedScansWalkTheirFolderTable) {
    m.WriteFile("C:\\Custom\\deep\\x.exe", "ab");
    m.WriteFile("C:\\WINDOWS\\w.exe", "ab");
    m.WriteFile("C:\\WINDOWS\\evil.exe", "x");
    Define({Threat("Walked", {{28, "%WIN%\\evil.exe"}, {27, std::string("98\x0e") + "2"}})});
    ScanEngine& e = engine();
    e.IsAdvanced = true;
    e.IsCustomScan = GetParam().custom;
    e.AddCustomFolderPath("C:\\Custom");
    e.AddCustomFolderPath("");
    e.CommonFolders.assign(18, CommonFolder{});
    e.CommonFolders[0] = CommonFolder{"C:\\WINDOWS", false};
    if (GetParam().stopInWalk) StopAt("SpyFileFolderFound 0 27 0");
    EXPECT_EQ(Run(), GetParam().result);
    EXPECT_EQ(Found("Walked", 27), GetParam().found);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, ContentWalkTest,
    ::testing::Values(WalkCase{"Custom", true, false, {"98\x0e" "2|#|C:\\Custom\\deep\\x.exe"}, 0},
                      WalkCase{"Common", false, false, {"98\x0e" "2|#|C:\\WINDOWS\\w.exe"}, 0},
                      // Only the passes' findings are counted when a stop ends the walk.
                      WalkCase{"StopInTheWalk", false, true, {"98\x0e" "2|#|C:\\WINDOWS\\w.exe"}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// One threat found at the same places by its path, by its name and through a found folder, spelt
// in other letter cases: each place is recorded and announced once.
class ScanFilesFoldersOncePerPlaceTest : public ScanFilesFoldersTest {};

TEST_F(ScanFilesFoldersOncePerPlaceTest, EachPlaceOfAThreatIsRecordedOnceWhateverItsCase) {
    m.WriteFile("C:\\Program Files\\BrowserPal\\bpal_helper.dll", "x");
    m.WriteFile("C:\\WINDOWS\\bpal.exe", "x");
    Define({Threat("BrowserPal", {{29, "%PF%\\BROWSERPAL"},           // the folder, and its file inside
                                  {28, "%WIN%\\BPAL.EXE"},             // a file by its path
                                  {1, "bpal.exe"},                     // the same file by its name
                                  {50, "%WIN%\\bpal.exe|1|9dd4e461268c8034f5c8564e155c67a6"},  // and by its digest
                                  {1, "bpal_helper.dll"},              // the folder's file by its name
                                  {2, "browserpal"}}),                 // the folder by its name
            Threat("Other", {{1, "bpal.exe"}})});                      // another threat keeps its own
    EXPECT_EQ(Run({"C:\\WINDOWS", "C:\\Program Files", "C:\\Program Files\\BrowserPal", "c:\\windows\\"}), 0);
    EXPECT_EQ(Found("BrowserPal", 29), (Strings{"%PF%\\BROWSERPAL|#|C:\\Program Files\\BrowserPal"}));
    EXPECT_EQ(Found("BrowserPal", 28), (Strings{"%WIN%\\BPAL.EXE|#|C:\\WINDOWS\\bpal.exe"}));
    EXPECT_TRUE(Found("BrowserPal", 1).empty());
    EXPECT_TRUE(Found("BrowserPal", 2).empty());
    EXPECT_TRUE(Found("BrowserPal", 50).empty());
    EXPECT_EQ(Found("Other", 1), (Strings{"bpal.exe|#|C:\\WINDOWS\\bpal.exe"}));
    ASSERT_EQ(Infected.size(), 2u);
    EXPECT_EQ(Infected[0].iInfectedLocations, 2);
    EXPECT_EQ(Infected[0].tSubItems.size(), 1u);
    // One found event each for the file, the folder's entry, the folder and the other threat.
    EXPECT_EQ(sink->Milestones(), (Strings{"StartScanningFilesFolders", "SpyFileFolderFound 0 28 0",
                                           "SpyFileFolderFound 0 29 0", "SpyFileFolderFound 0 29 0",
                                           "SpyFileFolderFound 1 1 0"}));
}

// A threat found by its path beside a user's file or folder that Windows cannot tell from it, both
// held by the host: the finding names the threat's place as it stands on disk, so that what the
// program removes or quarantines is the threat's, and a found folder lists the threat's entries
// alone. Host names below C:\WINDOWS.
struct TwinPath {
    const char* name;
    int field;
    const char* value;     // the definition's
    const char* threat;    // the threat's file, or a file in the threat's folder
    const char* user;      // the user's file, or a file in the user's folder
    const char* reported;  // the threat's place as the finding names it
};

const TwinPath kTwinPaths[] = {
    {"case twin", 28, "%WIN%\\KeyNote.exe", "KeyNote.exe", "keynote.exe", "KeyNote.exe"},
    {"upper-case twin", 28, "%WIN%\\KeyNote.exe", "KeyNote.exe", "KEYNOTE.EXE", "KeyNote.exe"},
    {"trailing blank", 28, "%WIN%\\keynote.exe ", "keynote.exe ", "keynote.exe", "keynote.exe "},
    {"trailing dot", 28, "%WIN%\\keynote.exe.", "keynote.exe.", "keynote.exe", "keynote.exe."},
    {"twin folder", 29, "%WIN%\\KeyNoteLogs", "KeyNoteLogs/a.log", "KEYNOTELOGS/thesis.doc", "KeyNoteLogs"},
    {"case twin folder", 29, "%WIN%\\KeyNoteLogs", "KeyNoteLogs/a.log", "keynotelogs/thesis.doc", "KeyNoteLogs"},
    {"spelt otherwise on disk", 29, "%WIN%\\keynotelogs", "KeyNoteLogs/a.log", "Other/thesis.doc", "KeyNoteLogs"},
    // A wildcard matches in the folder the definition spells, not in its twin.
    // A name found in a listed folder is named as it stands on disk.
    {"name spelt otherwise on disk", 1, "keynote.exe", "KeyNote.exe", "Other/keynote.doc", "KeyNote.exe"},
    {"name beside its case twin", 1, "KeyNote.exe", "KeyNote.exe", "KEYNOTE.EXE", "KeyNote.exe"},
    {"wildcard in a twin folder", 40, "%WIN%\\KeyNoteLogs\\*.log", "KeyNoteLogs/a.log", "KEYNOTELOGS/thesis.log",
     "KeyNoteLogs/a.log"},
    // A size-and-digest entry checks, and names, the file the definition spells.
    {"digest beside a case twin", 50, "%WIN%\\KeyNote.exe|6|58e95539b680d49a50ef898e56a5bbb0", "KeyNote.exe",
     "keynote.exe", "KeyNote.exe"},
    {"digest beside an upper-case twin", 50, "%WIN%\\KeyNote.exe|6|58e95539b680d49a50ef898e56a5bbb0", "KeyNote.exe",
     "KEYNOTE.EXE", "KeyNote.exe"},
};

void PrintTo(const TwinPath& row, std::ostream* out) { *out << row.name; }

class ScanTwinTest : public ScanPhaseTest, public ::testing::WithParamInterface<std::pair<win::OsKind, TwinPath>> {
protected:
    ScanTwinTest() : ScanPhaseTest(GetParam().first) {}
    void SetUp() override {
        ScanPhaseTest::SetUp();
        modFileFolder::InitDirPaths();
    }
    fs::path HostOf(const std::string& name) const {
        fs::path at = m.Host("C:\\WINDOWS");
        for (const std::string& part : win::Split(name, '/')) at /= part;
        return at;
    }
    void Put(const std::string& name, const std::string& content) const {
        const fs::path at = HostOf(name);
        fs::create_directories(at.parent_path());
        std::ofstream(at, std::ios::binary) << content;
    }
};

TEST_P(ScanTwinTest, AFoundPathNamesTheThreatsPlaceAsItStandsOnDisk) {
    const TwinPath& row = GetParam().second;
    Put(row.threat, "threat");
    Put(row.user, "user");
    Define({Threat("KeyNote", {{row.field, row.value}})});
    std::vector<std::string> sPaths{"C:\\WINDOWS"};
    EXPECT_EQ(engine().ScanFilesFolders(Infected, sPaths), 0);
    const std::string place = "C:\\WINDOWS\\" + VBRuntime::Replace(row.reported, "/", "\\");
    // A wildcard's finding is stored as its place alone.
    EXPECT_EQ(Found("KeyNote", row.field), (Strings{row.field == 40 ? place : row.value + std::string("|#|") + place}));
    // What the program acts on: the found place, or the cleaned value without one.
    const Strings found = Found("KeyNote", row.field);
    ASSERT_EQ(found.size(), 1u);
    const size_t marker = found[0].find("|#|");
    const std::string acted = marker == std::string::npos ? modFileFolder::CleanDirString(found[0]) : found[0].substr(marker + 3);
    EXPECT_EQ(m.Host(acted), HostOf(row.reported));
    // A found folder's entries are the threat's.
    Strings entries;
    for (const auto& sub : Infected[0].tSubItems) entries.push_back(sub.sPath);
    const Strings expected = row.field == 29 ? Strings{"C:\\WINDOWS\\" + VBRuntime::Replace(row.threat, "/", "\\")}
                                             : Strings{};
    EXPECT_EQ(entries, expected);
    EXPECT_TRUE(reported.empty()) << reported.front();
}

std::vector<std::pair<win::OsKind, TwinPath>> TwinPathRows() {
    std::vector<std::pair<win::OsKind, TwinPath>> rows;
    for (const win::OsKind os : {win::OsKind::Xp, win::OsKind::Win98})
        for (const TwinPath& row : kTwinPaths) rows.emplace_back(os, row);
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Layouts, ScanTwinTest, ::testing::ValuesIn(TwinPathRows()), [](const auto& info) {
    std::string name = std::string(info.param.first == win::OsKind::Xp ? "NT_" : "Win9x_") + info.param.second.name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
});

}  // namespace

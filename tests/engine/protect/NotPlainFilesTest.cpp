// A pipe, a socket or an endless device put where the engine expects a file of its own or of a
// threat: every step ends in time and within its memory, with the step's own error or success.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <iostream>
#include <string>

#include "engine/platform/EngineModuleState.h"
#include "engine/protect/RemoveEngine.h"
#include "engine/scan/LoadingEngine.h"
#include "engine/scan/ScanSessionLog.h"
#include "os/machine/Machine.h"
#include "tests/os/ChildProcess.h"
#include "tests/support/NotPlainFile.h"
#include "tests/support/RegistrySteps.h"
#include "tests/support/TestMachine.h"
#include "tests/support/TrappedReports.h"

namespace engine_not_plain {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using vantrell::test::NotPlainKind;
using vantrell::test::TestMachine;

bool Gone(const TestMachine& m, const std::string& windowsPath) {
    std::error_code error;
    return fs::symlink_status(m.Host(windowsPath), error).type() == fs::file_type::not_found;
}

// Says why a step in the bounded child went otherwise, for the test's output.
bool Said(bool ok, const std::string& what) {
    if (!ok) std::cerr << what << "\n";
    return ok;
}

struct Place {
    const char* name;
    win::OsKind os;
    std::string node;  // where the node goes
    // Makes the rest of the layout (before the node is put in place).
    std::function<void(TestMachine&)> prepare;
    // Runs in the bounded child: true when the outcome is the expected one.
    std::function<bool(TestMachine&, RemoveEngine&)> act;
};

const std::string kThreat = "C:\\Apps\\Evil\\evil.exe";
const std::string kInUse = "C:\\WINDOWS\\TEMP\\late.exe";

std::vector<Place> Places() {
    auto folderWithThreat = [](TestMachine& m) { m.WriteFile("C:\\Apps\\Evil\\readme.txt", "threat's"); };
    auto removesFolder = [](bool shred) {
        return [shred](TestMachine& m, RemoveEngine& engine) {
            std::string folder = "C:\\Apps\\Evil";
            engine.RemoveFolder(0, folder, shred);
            return Said(Gone(m, "C:\\Apps\\Evil"), "the folder stays");
        };
    };
    return {
        {"the definitions' second file", win::OsKind::Xp, "C:\\Program Files\\Vantrell\\Def2.vd1",
         [](TestMachine& m) {
             // The shipped first file, built beside the tools.
             const fs::path built = fs::path(VANTRELL_BIN_DIR).parent_path() / "resources" / "Def1.vd1";
             fs::create_directories(m.Host("C:\\Program Files\\Vantrell"));
             fs::copy_file(built, m.Host("C:\\Program Files\\Vantrell\\Def1.vd1"));
         },
         [](TestMachine&, RemoveEngine&) {
             LoadingEngine engine;
             engine.DataBasePath("C:\\Program Files\\Vantrell\\");
             // The load fails as a damaged file fails it: said in the error log.
             vantrell::test::TrappedReports reports;
             engine.IntializeDB();
             return Said(!reports.list.empty(), "nothing was said");
         }},
        {"the session log during a scan", win::OsKind::Xp, "C:\\Logs\\Scan Session.txt",
         [](TestMachine& m) { vantrell::test::TurnOnLogs(m); },
         [](TestMachine&, RemoveEngine&) {
             vantrell::test::TrappedReports reports;
             SessionLogStream log;
             ScanSessionLog::InitScanSessionLog(log);
             ScanSessionLog::LoggString(log, "Scanning");
             ScanSessionLog::FinishScanSessionLog(log);
             return Said(!log.IsOpen() && !reports.list.empty() && reports.list.front().number == 70,
                         "the log was not refused as a file that cannot be written");
         }},
        {"WinInit.ini on a 9x removal of a file in use", win::OsKind::Win98, "C:\\WINDOWS\\WININIT.INI", {},
         [](TestMachine& m, RemoveEngine& engine) {
             vantrell::test::TrappedReports reports;
             const bool removed = engine.RemoveFile(0, kInUse);
             return Said(!removed && !Gone(m, kInUse) && !reports.list.empty(), "the removal did not fail aloud");
         }},
        {"a shred target", win::OsKind::Xp, kThreat, folderWithThreat,
         [](TestMachine& m, RemoveEngine& engine) {
             engine.RemoveFile(0, kThreat, true);
             return Said(Gone(m, kThreat), "the node stays");
         }},
        {"a shred target inside a folder", win::OsKind::Xp, kThreat, folderWithThreat, removesFolder(true)},
        {"a removal inside a folder", win::OsKind::Xp, kThreat, folderWithThreat, removesFolder(false)},
    };
}

TEST(NotPlainFilesTest, EveryStepEndsInTimeWithItsErrorOrSuccess) {
    std::string noDevice;
    for (const Place& place : Places()) {
        for (const NotPlainKind kind : vantrell::test::kNotPlainKinds) {
            SCOPED_TRACE(std::string(place.name) + " as a " + vantrell::test::NameOf(kind));
            TestMachine m(place.os);
            ModuleState() = EngineModuleState{};
            InitEnginePlatform();
            InstallRegValueRemover();
            if (place.prepare) place.prepare(m);
            if (::testing::Test::HasFatalFailure()) return;
            // Its snapshot of the processes is taken before the program below starts, so that the
            // removal finds the file in use rather than ending its program.
            RemoveEngine engine;
            // A program of the machine running from the file that cannot go now.
            std::optional<vantrell::test::Child> running;
            if (place.os == win::OsKind::Win98) {
                vantrell::test::InstallSleeper(m, kInUse);
                running.emplace(m.Host(kInUse), std::vector<std::string>{"1", "60"});
                vantrell::test::WaitUntilMapped(*running);
            }
            std::string why;
            if (!vantrell::test::MakeNotPlainFile(m.Host(place.node), kind, why)) {
                // A device node needs root.
                if (kind == NotPlainKind::Device) {
                    noDevice = why;
                    continue;
                }
                FAIL() << why;
            }
            const auto end = vantrell::test::RunBounded([&] { return place.act(m, engine) ? 0 : 1; }, 10s);
            EXPECT_TRUE(end.ended && end.code == 0) << end.Describe();
        }
    }
    if (!noDevice.empty()) GTEST_SKIP() << "the device column was left out: " << noDevice;
}

}  // namespace engine_not_plain

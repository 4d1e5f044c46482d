/*
 * Tests the scan session log. InitScanSessionLog opens the file the settings name and keeps it
 * open, LoggString writes lines through the stream, and FinishScanSessionLog closes it. The
 * fixture turns logging on for a fresh TestMachine and sends every trapped error both into
 * reported and into the engine's error log. Tests can therefore check each error number and the
 * method name it was trapped under. Cases cover ordering with the normal log, writing after close,
 * settings that pick or refuse the file, save logs off and a read-only file.
 */
#include "engine/scan/ScanSessionLog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/ErrorTrap.h"
#include "engine/platform/EngineModuleState.h"
#include "os/registry/Registry.h"
#include "tests/support/RegistrySteps.h"
#include "tests/support/TestMachine.h"

namespace {

namespace fs = std::filesystem;
using vantrell::test::SetSetting;
using vantrell::test::TurnOnLogs;
using vantrell::test::TestMachine;

const char* const kSessionLog = "C:\\Logs\\Scan Session.txt";

struct Reported {
    long number;
    std::string method;
};

// Whether this process holds the host file open.
bool HeldOpen(const fs::path& file) {
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        if (fs::read_symlink(entry.path(), ec) == file) return true;
    }
    return false;
}

class ScanSessionLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ModuleState() = EngineModuleState{};
        TurnOnLogs(m);
        // Every trapped error is seen here, and still written by the engine's logger.
        vantrell::SetErrorReporter([this](const win::RuntimeError& error, const std::string& method,
                                          const std::string& extra) {
            reported.push_back({error.Number, method});
            // Passes the error on, so Errors.txt still gets its line for later checks.
            ErrorLogObject().LoggError(error, method, extra);
        });
    }
    void TearDown() override {
        vantrell::SetErrorReporter(nullptr);
        ModuleState() = EngineModuleState{};
    }
    // A missing file reads as empty text.
    std::string Read(const char* windowsPath) const {
        return fs::exists(m.Host(windowsPath)) ? m.ReadFile(windowsPath) : std::string();
    }

    TestMachine m;
    std::vector<Reported> reported;
};

TEST_F(ScanSessionLogTest, TheFileIsOpenForTheWholeScanAndBothWritersKeepTheirOrder) {
    // Existing content is kept: the log opens for appending.
    m.WriteFile(kSessionLog, "From before\r\n");
    SessionLogStream SessionLog;
    ScanSessionLog::InitScanSessionLog(SessionLog);
    EXPECT_TRUE(HeldOpen(m.Host(kSessionLog)));

    // Normal-log lines and session lines go into the one file, interleaved in call order.
    NormalLogObject().LoggString("Start Scanning Memory.");
    ScanSessionLog::LoggString(SessionLog, "Threat: One");
    NormalLogObject().LoggString("Start Scanning Registry.");
    ScanSessionLog::LoggString(SessionLog, "Threat: Two");
    EXPECT_TRUE(HeldOpen(m.Host(kSessionLog)));

    ScanSessionLog::FinishScanSessionLog(SessionLog);
    EXPECT_FALSE(HeldOpen(m.Host(kSessionLog)));
    EXPECT_EQ(Read(kSessionLog),
              "From before\r\nStart Scanning Memory.\r\nThreat: One\r\nStart Scanning Registry.\r\nThreat: Two\r\n");
    EXPECT_TRUE(reported.empty());

    // The closed stream stays: a line through it fails and is logged; the next scan appends.
    ScanSessionLog::LoggString(SessionLog, "lost");
    // A write through the closed stream traps error 54 under LogString@Scan, and Errors.txt holds
    // the method text in reverse order.
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].number, 54);
    EXPECT_EQ(reported[0].method, "LogString@Scan");
    EXPECT_NE(Read("C:\\Logs\\Errors.txt").find("Function: nacS@gnirtSgoL : On : "), std::string::npos);
    // The same stream object opens the file again, and the new line goes at its end.
    ScanSessionLog::InitScanSessionLog(SessionLog);
    ScanSessionLog::LoggString(SessionLog, "Second scan");
    ScanSessionLog::FinishScanSessionLog(SessionLog);
    // 13 is the length of "Second scan\r\n": eleven characters plus the two line-end characters.
    EXPECT_EQ(Read(kSessionLog).substr(Read(kSessionLog).size() - 13), "Second scan\r\n");
}

TEST_F(ScanSessionLogTest, TheSettingsDecideWhetherAndWhereTheLogOpens) {
    // Save logs opens the log for True or -1, and a path differing only in case reaches the same
    // file. An empty path puts the file at C:\, and False opens nothing without error. A missing
    // value, Yes or inf traps error 13, and a missing folder traps 76.
    const struct {
        const char* isSaveLogs;  // nullptr: no such value
        const char* logFilesPath;
        const char* expectedFile;  // nullptr: nothing opened
        std::vector<Reported> initErrors;
    } cases[] = {
        {"True", "C:\\Logs", kSessionLog, {}},
        {"-1", "c:\\LOGS", kSessionLog, {}},
        {"True", "", "C:\\Scan Session.txt", {}},
        {"False", "C:\\Logs", nullptr, {}},
        {nullptr, "C:\\Logs", nullptr, {{13, "InitScanSessionLog"}}},
        {"Yes", "C:\\Logs", nullptr, {{13, "InitScanSessionLog"}}},
        {"inf", "C:\\Logs", nullptr, {{13, "InitScanSessionLog"}}},
        {"True", "C:\\Nowhere", nullptr, {{76, "InitScanSessionLog"}}},
    };
    // Each case starts with no log file and no reported errors, then writes both settings.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.isSaveLogs ? c.isSaveLogs : "(none)") + " " + c.logFilesPath);
        fs::remove(m.Host(kSessionLog));
        fs::remove(m.Host("C:\\Scan Session.txt"));
        reported.clear();
        SetSetting("Is Save Logs", c.isSaveLogs);
        SetSetting("Log Files Path", c.logFilesPath);

        SessionLogStream SessionLog;
        ScanSessionLog::InitScanSessionLog(SessionLog);
        ASSERT_EQ(reported.size(), c.initErrors.size());
        for (size_t i = 0; i < reported.size(); ++i) {
            EXPECT_EQ(reported[i].number, c.initErrors[i].number);
            EXPECT_EQ(reported[i].method, c.initErrors[i].method);
        }
        ScanSessionLog::LoggString(SessionLog, "A line");
        ScanSessionLog::FinishScanSessionLog(SessionLog);
        // When a file opened, it holds only the line and no further error was trapped.
        if (c.expectedFile != nullptr) {
            EXPECT_EQ(Read(c.expectedFile), "A line\r\n");
            EXPECT_EQ(reported.size(), c.initErrors.size());
        } else {
            EXPECT_FALSE(fs::exists(m.Host(kSessionLog)));
            EXPECT_FALSE(fs::exists(m.Host("C:\\Scan Session.txt")));
            // Without a stream the line and the close fail, each under its own name.
            ASSERT_EQ(reported.size(), c.initErrors.size() + 2);
            EXPECT_EQ(reported[c.initErrors.size()].method, "LogString@Scan");
            EXPECT_EQ(reported[c.initErrors.size() + 1].method, "FinishScanSessionLog");
        }
    }
}

// With save logs off, neither the session stream nor SaveLogString writes anything: no stream is
// held and the logs folder stays empty.
TEST_F(ScanSessionLogTest, WithSaveLogsOffNothingIsCreatedOrTouched) {
    SetSetting("Is Save Logs", "False");
    SessionLogStream SessionLog;
    ScanSessionLog::InitScanSessionLog(SessionLog);
    ScanSessionLog::LoggString(SessionLog, "Threat");
    ScanSessionLog::SaveLogString("Results page line");
    ScanSessionLog::FinishScanSessionLog(SessionLog);
    EXPECT_FALSE(SessionLog.HasStream());
    EXPECT_TRUE(fs::is_empty(m.Host("C:\\Logs")));
    EXPECT_FALSE(fs::exists(m.Host("C:\\Scan Session.txt")));
}

TEST_F(ScanSessionLogTest, AReadOnlyLogIsNotOpened) {
    m.WriteFile(kSessionLog, "Kept\r\n");
    // Removing every write permission makes the open fail with error 70; the stream stays closed
    // and the file keeps its text.
    fs::permissions(m.Host(kSessionLog), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    SessionLogStream SessionLog;
    ScanSessionLog::InitScanSessionLog(SessionLog);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].number, 70);
    EXPECT_FALSE(SessionLog.IsOpen());
    EXPECT_EQ(Read(kSessionLog), "Kept\r\n");
}

}  // namespace
